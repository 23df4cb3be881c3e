/*
 * Converts wide paths with NativePath and leaves the opening to Platform. The variant for writing
 * also passes StopDescriptorOfThread, which lets a wait for a reader be ended.
 */
#include "Streams/FileOpen.h"

#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/FileReads.h"

namespace StreamFiles {

FILE* OpenStdioFile(const std::wstring& path, const char* mode)
{
    return Platform::OpenRegularStream(NativePath(path), mode);
}

FILE* OpenStdioFileToWrite(const std::wstring& path, const char* mode)
{
    return Platform::OpenStreamToWrite(NativePath(path), mode, Platform::StopDescriptorOfThread);
}

std::string PathText(const std::wstring& path)
{
    return CUtils::WstringToStringUTF8(path);
}

} // namespace StreamFiles
