#pragma once
// Opens a file named by a wide path with a C runtime mode ("rb", "wb", "rb+",
// "wbx", ...), as a regular file only: anything else at the path (a FIFO, a
// device, a folder) is refused at once, without waiting and without truncating
// it (Platform::OpenRegularStream). Null on failure, with errno set.
#include <cstdio>
#include <string>

namespace StreamFiles {
FILE* OpenStdioFile(const std::wstring& path, const char* mode);
// Opens a file to write to it with a mode that writes ("wb", "rb+", "wbx", ...):
// a regular file as OpenStdioFile does; a device, or a FIFO that has a reader,
// where it stands, its writes waiting for the reader until the calling thread's
// stop (Platform::OpenStreamToWrite). A FIFO that nobody reads is refused at once.
FILE* OpenStdioFileToWrite(const std::wstring& path, const char* mode);
// The path as UTF-8, for messages.
std::string PathText(const std::wstring& path);
} // namespace StreamFiles
