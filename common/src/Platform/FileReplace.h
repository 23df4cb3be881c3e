#pragma once
// Replacing a file's whole content so that a failure at any point leaves the old
// content in place: the new bytes go to a temporary file in the same folder, which
// is flushed to disk and then renamed over the old file.
#include <string>

#include "DLLExport.h"

namespace Platform {

// Writes the bytes as the file's new content (the file is created when missing and
// keeps its permission bits when it exists). Returns false with the C runtime's error
// number in errorNumber when anything fails; the old file is then unchanged and no
// temporary file is left behind.
DLLExport bool ReplaceFileContents(const std::string& path, const std::string& bytes, int& errorNumber);

// While it lives, holds an exclusive advisory lock on the folder that contains the
// file, so that read-modify-write cycles of files in that folder by this and other
// processes (and other copies of the library) do not overlap. When the folder cannot
// be opened it holds nothing and the cycle runs unguarded.
class DLLExport FileUpdateLock {
public:
    explicit FileUpdateLock(const std::string& path);
    ~FileUpdateLock();
    FileUpdateLock(const FileUpdateLock&) = delete;
    FileUpdateLock& operator=(const FileUpdateLock&) = delete;

private:
    int m_fd;
};

} // namespace Platform
