#pragma once
// Opens a file named by a wide path with a C runtime mode ("rb", "wb", ...).
// Null on failure, with errno set.
#include <cstdio>
#include <string>

namespace StreamFiles {
FILE* OpenStdioFile(const std::wstring& path, const char* mode);
// Opens a regular file for reading ("rb"); anything else at the path (a FIFO, a
// device, a folder) is refused at once (Platform::OpenRegularFile). Null on
// failure, with errno set.
FILE* OpenRegularStdioFile(const std::wstring& path);
// The path as UTF-8, for messages.
std::string PathText(const std::wstring& path);
} // namespace StreamFiles
