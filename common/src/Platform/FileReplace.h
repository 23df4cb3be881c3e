#pragma once
// Replacing a file's whole content so that a failure at any point leaves the old
// content in place: the new bytes go to a temporary file in the same folder, which
// is flushed to disk and then renamed over the old file.
#include <cstddef>
#include <string>

#include "DLLExport.h"

namespace Platform {

// Writes the bytes as the file's new content (the file is created when missing and
// keeps its permission bits when it exists). Returns false with the C runtime's error
// number in errorNumber when anything fails; the old file is then unchanged and no
// temporary file is left behind.
DLLExport bool ReplaceFileContents(const std::string& path, const std::string& bytes, int& errorNumber);

// What moving a finished file into place does to a file already at the target.
enum class ExistingFile {
    Replace, // the target is replaced in one step
};

// The same replacement for content written piece by piece (a file too large to be
// held in memory first): a new file written beside its final path and moved into
// place once complete. Until MoveIntoPlace succeeds, destroying it removes the
// temporary file, and the target stays as it was.
class DLLExport FileBeside {
public:
    // Opens a fresh temporary file beside `path`; IsOpen tells whether that worked.
    explicit FileBeside(std::string path);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The C runtime's error number of the step that failed; 0 while none did.
    int ErrorNumber() const { return m_errorNumber; }
    // Appends all the bytes; false when the file is not open or writing failed.
    bool Write(const void* data, size_t size);
    // Flushes the new content to disk and moves it to the path (an existing file
    // keeps its permission bits); false when anything fails, the target unchanged.
    bool MoveIntoPlace(ExistingFile existing);

private:
    // Records errno as the failure; answers false.
    bool Fail();

    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    int m_errorNumber = 0;
};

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
