#pragma once
// A member as ZipFile::FindEntry describes it.
#include <cstdint>
#include <ctime>

#include "Library/DLLExport.h"

class InputStream;
class ZipFile;

class DLLExport TZipFileEntry {
public:
    TZipFileEntry();

    // The member's uncompressed data through a stream of its own (the caller
    // deletes it); "Not initialized" when the entry was never filled.
    InputStream* GetUncompressedData() const;

    ZipFile* archive;
    uint32_t crc32;
    int64_t index;
    time_t modificationTime;
    uint64_t compressedSize;
    uint64_t uncompressedSize;
    uint32_t attributes;
};
