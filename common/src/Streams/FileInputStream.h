#pragma once
// Reads a file. The size is taken when the file is opened.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Streams/SeekableInputStream.h"

class DLLExport FileInputStream : public SeekableInputStream {
public:
    FileInputStream();
    // Opens the file at once (it must exist).
    explicit FileInputStream(const std::wstring& path);
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    // Opens `path` for reading; a missing file is created empty when
    // `createIfMissing` is set.
    void Open(const std::wstring& path, bool createIfMissing);

    int64_t Read(void* buffer, size_t size) override;
    // A piece of memory that ReadSpread fills.
    struct Piece {
        char* data;
        size_t size;
    };
    // Reads into the pieces in order, each filled before the next, with one read
    // of the file (of the first IOV_MAX pieces); returns the bytes read (fewer at
    // the end of the file), -1 when the file has ended.
    int64_t ReadSpread(const std::vector<Piece>& pieces);
    void Close() override;
    // Moves by `count` (backwards too), clamped to the file; returns the distance.
    int64_t Skip(int64_t count) override;
    int64_t Available() override;
    void Reset() override;
    // Clamped to 0..size; returns the new position.
    int64_t Seek(int64_t position) override;

    int64_t GetReadBytes() const { return m_position; }

private:
    FILE* OpenedFile() const;
    // Moves the file to `position` (already clamped); "what" names the operation.
    void MoveTo(int64_t position, const char* failureText);

    FILE* m_file;
    int64_t m_size;
    int64_t m_position;
};
