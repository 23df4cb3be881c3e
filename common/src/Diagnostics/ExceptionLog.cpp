/*
 * Splits the crash log's work into two phases. PrepareForThisThread does the string building,
 * which allocates, and leaves finished paths in fixed thread-local buffers;
 * AppendUnhandledException later works from those buffers and stack memory. An empty file path
 * marks a thread that has nowhere to write.
 */
#include "Diagnostics/ExceptionLog.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Library/utils.h"
#include "Platform/FileAccess.h"
#include "Platform/FileReplace.h"

namespace ExceptionLog {
namespace {

struct Target {
    char folder[PATH_MAX] = {};
    char file[PATH_MAX] = {};
};

thread_local Target t_target;

bool CopyPath(const std::string& path, char (&buffer)[PATH_MAX])
{
    // The terminator needs one of the PATH_MAX bytes, so a path of exactly that length is refused
    // too; a cut path would name another place.
    if (path.size() >= PATH_MAX) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

// mkdir -p over a writable copy of the path.
void CreateFolders(const char* folder)
{
    char path[PATH_MAX];
    size_t length = std::strlen(folder);
    std::memcpy(path, folder, length + 1);
    // The loop includes the terminator so that the last folder is made as well: "/a/b" gives "/a",
    // then "/a/b". Starting at 1 passes over a leading slash.
    for (size_t i = 1; i <= length; ++i) {
        if (path[i] != '/' && path[i] != '\0')
            continue;
        char kept = path[i];
        path[i] = '\0';
        mkdir(path, 0777);
        path[i] = kept;
    }
}

// Decimal or lower-case hexadecimal digits of a number, without allocation.
size_t Digits(unsigned int value, unsigned int base, char* out)
{
    char reversed[16];
    size_t count = 0;
    // Digits come out lowest first and are turned round below: 26 in base 16 yields "a", "1", then
    // "1a". Testing at the end lets zero produce "0".
    do {
        reversed[count++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    for (size_t i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

void Append(const char* file, const char* text, size_t length)
{
    int descriptor = Platform::OpenRegularFile(file, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (descriptor < 0)
        return;
    Platform::WriteEveryByte(descriptor, text, length);
    close(descriptor);
}

void AppendText(const char* file, const char* text)
{
    Append(file, text, std::strlen(text));
}

} // namespace

void PrepareForThisThread()
{
    const std::wstring separator = CUtils::GetPathSeparatorW();
    std::wstring folder = CUtils::GetProgramDataKorvexPath() + separator + CUtils::GetModuleId(false) + separator + L"Logs";
    std::wstring file = folder + separator + CUtils::GetFileNameFromPath(CUtils::GetModuleFilePath()) + L"_exception.log";
    // If the folder does not fit, the file is not copied and may still hold an earlier path, so it
    // is emptied here.
    if (!CopyPath(CUtils::WstringToStringUTF8(folder), t_target.folder) || !CopyPath(CUtils::WstringToStringUTF8(file), t_target.file))
        t_target.file[0] = '\0';
}

void AppendUnhandledException(unsigned int code)
{
    if (t_target.file[0] == '\0')
        return;
    CreateFolders(t_target.folder);
    // Entries are lines of a text file (CR LF), each one ended, so that a second
    // fault's entries start on a line of their own.
    AppendText(t_target.file, "UnhandledExceptionHandler\r\n");
    // With a 32-bit code the longest line is 32 + 10 + 7 + 8 + 3 = 60 characters, within the 96.
    char line[96] = "UnhandledExceptionHandler Code: ";
    size_t length = std::strlen(line);
    length += Digits(code, 10, line + length);
    std::memcpy(line + length, " (HEX: ", 7);
    length += 7;
    length += Digits(code, 16, line + length);
    std::memcpy(line + length, ")\r\n", 3);
    length += 3;
    Append(t_target.file, line, length);
}

} // namespace ExceptionLog
