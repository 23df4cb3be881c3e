#include "Streams/FileOpen.h"

#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/FileAccess.h"

namespace StreamFiles {

FILE* OpenStdioFile(const std::wstring& path, const char* mode)
{
    return Platform::OpenRegularStream(NativePath(path), mode);
}

std::string PathText(const std::wstring& path)
{
    return CUtils::WstringToStringUTF8(path);
}

} // namespace StreamFiles
