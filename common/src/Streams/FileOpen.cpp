#include "Streams/FileOpen.h"

#include "Files/NativePath.h"
#include "Library/utils.h"

namespace StreamFiles {

FILE* OpenStdioFile(const std::wstring& path, const char* mode)
{
    return std::fopen(NativePath(path).c_str(), mode);
}

std::string PathText(const std::wstring& path)
{
    return CUtils::WstringToStringUTF8(path);
}

} // namespace StreamFiles
