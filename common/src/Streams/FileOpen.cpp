#include "Streams/FileOpen.h"

#include <unistd.h>

#include <cerrno>

#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/FileAccess.h"

namespace StreamFiles {

FILE* OpenStdioFile(const std::wstring& path, const char* mode)
{
    return std::fopen(NativePath(path).c_str(), mode);
}

FILE* OpenRegularStdioFile(const std::wstring& path)
{
    const int fd = Platform::OpenRegularFile(NativePath(path));
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

std::string PathText(const std::wstring& path)
{
    return CUtils::WstringToStringUTF8(path);
}

} // namespace StreamFiles
