#pragma once
// Writes a file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Library/DLLExport.h"
#include "Streams/OutputStream.h"

class DLLExport FileOutputStream : public OutputStream {
public:
    enum TFileOpenMode {
        EOverwrite = 0, // create or truncate (also any value other than 1 and 2)
        EAppend = 1,    // an existing file, written after its end
        ECreateNew = 2, // a new file; an existing one is refused
    };

    FileOutputStream(const std::wstring& path, TFileOpenMode mode);
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    void Write(const char* data, size_t size) override;
    // Closes the file (again: nothing). A failure to write out what the C
    // runtime still held throws, so no loss goes unreported.
    void Close() override;
    void Flush() override;
    // Moves to an absolute position.
    virtual void Seek(int64_t position);

private:
    FILE* OpenedFile() const;

    FILE* m_file;
};
