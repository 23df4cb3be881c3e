/*
 * Delivers archive members one at a time through a position that runs over the stored list and
 * then on through the pending one. NextEntry looks at a record up to twice: when its folder
 * differs from the previous one, the folder is classified against the prefix and may give a folder
 * entry, and only then is the record itself consumed. The last folder, the hash of the last
 * delivered folder component and the AtPrefixLevel bit carry this state between calls, and Reset
 * restores all of them. The iterator keeps a plain pointer, so the archive must outlive it.
 */
#include "Zip/TZipFileEntryIterator.h"

#include "Library/utils.h"
#include "Text/StringUtils.h"
#include "Zip/ZipDosTime.h"
#include "Zip/ZipEntryRecord.h"
#include "Zip/ZipFile.h"

namespace {
// Folders are empty or end in '/', so this text equals none of them. An empty start value would
// match top-level members and skip their prefix check.
const wchar_t* const NoFolderSeen = L"'";
}

TZipFileEntryIterator::TZipFileEntryIterator(const ZipFile& archive, const std::wstring& prefix, unsigned flags)
    : m_archive(&archive)
    , m_prefix(prefix)
    , m_position(0)
    , m_flags(flags & ~AtPrefixLevel)
    , m_lastFolder(NoFolderSeen)
    , m_lastFolderHash(-1)
{
    for (wchar_t& character : m_prefix)
        if (character == L'\\')
            character = L'/';
    // The added slash makes "docs" match "docs/a.txt" but not "docs2/a.txt", and lets the text
    // after the prefix start with a folder component.
    if ((m_flags & EFolders) && !m_prefix.empty() && m_prefix.back() != L'/')
        m_prefix += L'/';
}

void TZipFileEntryIterator::Reset()
{
    m_position = 0;
    m_flags &= ~AtPrefixLevel;
    m_lastFolder = NoFolderSeen;
    m_lastFolderHash = -1;
}

// Positions count through both lists: with 3 stored members, position 4 is the second pending one.
// Pending members are settled first because their sizes and CRC-32 may still be arriving from
// another thread. Null marks the end.
const ZipEntryRecord* TZipFileEntryIterator::RecordAt(uint64_t position) const
{
    const auto& stored = m_archive->m_stored;
    if (position < stored.size())
        return &stored[static_cast<size_t>(position)];
    position -= stored.size();
    if (position < m_archive->m_pending.size())
        m_archive->SettlePending();
    const auto& pending = m_archive->m_pending;
    return position < pending.size() ? &pending[static_cast<size_t>(position)] : nullptr;
}

bool TZipFileEntryIterator::PrefixMatches() const
{
    if (m_currentPath.size() < m_prefix.size())
        return false;
    const std::wstring start = m_currentPath.substr(0, m_prefix.size());
    return (m_flags & ECaseInsensitive) ? StringUtils::CompareI(start, m_prefix) == 0 : start == m_prefix;
}

unsigned TZipFileEntryIterator::Hash(const std::wstring& text) const
{
    return (m_flags & ECaseInsensitive) ? CUtils::JavaHashLowerCase(text.c_str()) : CUtils::JavaHash(text.c_str());
}

void TZipFileEntryIterator::FillFolderEntry(
    const ZipEntryRecord& record, const std::wstring& component, TZipFileIteratorEntry& entry) const
{
    entry.archive = const_cast<ZipFile*>(m_archive);
    // A folder entry is no member of its own; Count leaves it out by this index.
    entry.index = ZipMember::NoMember;
    entry.crc32 = 0;
    entry.compressedSize = 0;
    entry.uncompressedSize = 0;
    entry.folder = record.folder;
    entry.name = component;
    entry.modificationTime = ZipDosTime::ToTime(record.dosDateTime);
    entry.attributes = ZipMember::DirectoryAttribute;
    // The record may be just the first file found below the folder; only a directory record has
    // attributes that belong to a folder.
    if (record.IsDirectory()) {
        entry.attributes = record.attributes;
        if (record.Kind() != ZipMember::ENoEncryption)
            entry.attributes |= ZipMember::EncryptedAttribute;
    }
}

void TZipFileEntryIterator::FillFileEntry(const ZipEntryRecord& record, TZipFileIteratorEntry& entry) const
{
    const size_t storedCount = m_archive->m_stored.size();
    // NextEntry has already moved past the record, hence the 1. With 3 stored members and
    // m_position 5, the position is 4 and the index 0x40000001, the second pending member.
    const uint64_t position = m_position - 1;
    entry.archive = const_cast<ZipFile*>(m_archive);
    entry.crc32 = record.crc32;
    entry.index = position < storedCount ? static_cast<int64_t>(position)
                                         : static_cast<int64_t>((position - storedCount) | ZipMember::PendingBit);
    entry.attributes = record.attributes;
    if (record.Kind() != ZipMember::ENoEncryption)
        entry.attributes |= ZipMember::EncryptedAttribute;
    entry.name = record.baseName;
    entry.folder = record.folder;
    entry.compressedSize = record.compressedSize;
    entry.uncompressedSize = record.uncompressedSize;
    entry.modificationTime = ZipDosTime::ToTime(record.dosDateTime);
}

bool TZipFileEntryIterator::NextEntry(TZipFileIteratorEntry& entry)
{
    while (const ZipEntryRecord* record = RecordAt(m_position)) {
        if (record->folder != m_lastFolder) {
            // A new folder: does it lie below the prefix, and in which first-level folder?
            m_lastFolder = record->folder;
            m_currentPath = record->folder + record->baseName;
            if (!PrefixMatches()) {
                m_flags &= ~AtPrefixLevel;
                continue;
            }
            // The first folder below the prefix; none (an empty text, hash 0) for
            // members right at the prefix's level.
            const std::wstring rest =
                record->folder.size() > m_prefix.size() ? record->folder.substr(m_prefix.size()) : std::wstring();
            // With prefix "a/" and folder "a/b/c/", the rest is "b/c/" and the component "b".
            const std::wstring component = rest.substr(0, rest.find(L'/'));
            const int hash = static_cast<int>(Hash(component));
            if (hash == 0)
                m_flags |= AtPrefixLevel;
            else
                m_flags &= ~AtPrefixLevel;
            // Comparing with the last delivered hash gives one entry for neighbouring folders such
            // as "a/b/" and "a/b/c/".
            if ((m_flags & EFolders) && hash != 0 && hash != m_lastFolderHash) {
                m_lastFolderHash = hash;
                FillFolderEntry(*record, component, entry);
                return true;
            }
            // The position stays where it is: the folder now equals m_lastFolder, so the next
            // round consumes this same record. The same happens in the call after a folder entry.
            continue;
        }
        ++m_position;
        if (!record->IsDirectory() && (m_flags & (EFiles | AtPrefixLevel))) {
            m_currentPath = record->folder + record->baseName;
            FillFileEntry(*record, entry);
            return true;
        }
    }
    return false;
}

// Starts from the current position, so a full count needs a fresh or reset iterator.
int TZipFileEntryIterator::Count()
{
    int count = 0;
    TZipFileIteratorEntry entry;
    while (NextEntry(entry))
        if (entry.index != ZipMember::NoMember && entry.crc32 != 0)
            ++count;
    return count;
}
