#pragma once
// Walks the members of an archive (the stored ones, then those waiting to be
// saved), delivering file entries and, on request, one folder entry per
// first-level folder below a prefix.
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"
#include "Zip/TZipFileEntry.h"

class ZipFile;
struct ZipEntryRecord;

// What NextEntry delivers: the base name (or the folder component of a folder
// entry) and the folder; attributes carry 0x4000 for an encrypted member.
class DLLExport TZipFileIteratorEntry : public TZipFileEntry {
public:
    TZipFileIteratorEntry() = default;

    std::wstring name;
    std::wstring folder;
};

class DLLExport TZipFileEntryIterator {
public:
    static constexpr unsigned EFiles = 1;
    static constexpr unsigned EFolders = 2;
    static constexpr unsigned ECaseInsensitive = 4;

    TZipFileEntryIterator(const ZipFile& archive, const std::wstring& prefix, unsigned flags);

    bool NextEntry(TZipFileIteratorEntry& entry);
    // Counts the remaining file entries with a CRC-32 other than 0; the iterator
    // then stands at its end.
    int Count();
    void Reset();

private:
    // Bit 3 of the flags: the current folder lies right at the prefix.
    static constexpr unsigned AtPrefixLevel = 8;

    const ZipEntryRecord* RecordAt(uint64_t position) const;
    bool PrefixMatches() const;
    unsigned Hash(const std::wstring& text) const;
    void FillFolderEntry(const ZipEntryRecord& record, const std::wstring& component, TZipFileIteratorEntry& entry) const;
    void FillFileEntry(const ZipEntryRecord& record, TZipFileIteratorEntry& entry) const;

    const ZipFile* m_archive;
    std::wstring m_prefix;
    std::wstring m_currentPath;
    uint64_t m_position;
    uint32_t m_flags;
    std::wstring m_lastFolder;
    int m_lastFolderHash;
};
