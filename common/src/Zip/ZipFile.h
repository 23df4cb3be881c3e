#pragma once
// A zip archive (PKWARE APPNOTE) with ZIP64 records, deflate and WinZip AES
// members: opened from a file named by a wide path or from a caller's seekable
// stream, its members found by name or iterated, read as streams, added from a
// stream or from memory, removed, and the archive rewritten through a temporary
// file (the archive's name with ".temp" added). Members added from memory are
// compressed on threads of the archive's own, side by side, while the caller
// adds the next ones.
#include <cstdint>
#include <exception>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Library/RefPtr.h"
#include "Streams/FileInputStream.h"
#include "Zip/MZipDataSecurityProvider.h"
#include "Zip/TZipFileEntryIterator.h"
#include "Zip/ZipEntryRecord.h"
#include "Zip/ZipErrors.h"

class CountingOutputStream;
class InputStream;
class MZipAuthentizationCache;
class OutputStream;
class SeekableInputStream;
class ZipFileMemberOutputStream;
class MemberCompression;

class DLLExport ZipFile : public MZipDataSecurityProvider {
public:
    // Opens the archive at `path`. createIfUnusable: an archive that cannot be
    // read becomes a new empty one (written at the next save); deleteOnOpenError:
    // such a file is deleted first; touchOnRead: reading a member sets its time to
    // now. Failures to open throw KXException with the reason's code
    // (ZipErrors::NotOpened when none is known).
    ZipFile(const std::wstring& path, MZipAuthentizationCache* cache, bool createIfUnusable, bool deleteOnOpenError,
        bool touchOnRead);
    // Reads the archive in `stream` (borrowed); such an archive is read-only.
    ZipFile(SeekableInputStream& stream, MZipAuthentizationCache* cache);
    // Closes and saves; failures are not reported here (call Close first).
    ~ZipFile() override;
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // Finishes an open stream member, closes the source and saves pending members
    // and changes. 0, or ZipErrors::CloseFailed when anything failed.
    int Close();

    // Queries. FindEntry answers 0 and fills `entry`, or ZipErrors::NoSuchMember;
    // with `convertBackslashes` a '\' in the name stands for '/'.
    int FindEntry(const std::wstring& name, TZipFileEntry& entry, bool convertBackslashes);
    int GetArchiveComment(std::wstring& comment);
    const std::string& GetArchiveComment() const { return m_comment; }
    int GetEntriesCount() const;
    // Flags: 1 file entries, 2 one folder entry per first-level folder below the
    // prefix, 4 prefix compared and names hashed without regard to case.
    TZipFileEntryIterator IterateEntries(const std::wstring& prefix, unsigned flags) const;

    // The uncompressed data of a member (the caller deletes the stream). A
    // standalone stream reads the archive file through its own handle; otherwise
    // it reads the archive's source and must be used before the archive reads
    // anything else. Standalone streams of unencrypted members may be opened on
    // several threads at once while nothing changes the archive and it does not
    // touch members on reading.
    InputStream* OpenMemberStream(int index, bool standalone, uint64_t* uncompressedSize = nullptr);

    // Starts a stream member and returns its output stream. The member is written
    // straight into the archive file; it is complete when the stream's Finish (or
    // Close) returns, and at the latest when the last reference is released.
    // Times are seconds since 1970, attributes DOS attributes; both may be null.
    RefPtr<OutputStream> AddFile(const std::wstring& name, const long long* modificationTime, const unsigned int* attributes);
    // Memory members: all bytes of `data` are read now (its failures throw here),
    // compressed on the archive's threads and written at the next save. A member
    // whose compression fails is left out of the archive, and that save (Close)
    // reports the failure. With `checkWritable` the archive file is tested for
    // writing first.
    void AddFile(const std::wstring& name, InputStream& data, bool checkWritable);
    void AddFile(const std::wstring& name, std::istream& data, bool checkWritable);
    void AddFile(const std::wstring& name, const std::string& data, bool checkWritable);
    // Removes a member and saves: 0, ZipErrors::NoSuchMember, or the code of the
    // failure.
    int RemoveEntry(const std::wstring& name);

    // The security provider's operations (see MZipDataSecurityProvider).
    int GetPassword(int memberIndex, std::wstring& password) override;
    void PasswordAccepted(int memberIndex, const std::wstring& password) override;
    void FillSalt(std::string& salt) override;

    const std::wstring& GetPath() const { return m_path; }

private:
    friend class TZipFileEntryIterator;
    friend class ZipFileMemberOutputStream;

    bool IsStreamArchive() const;
    void Open();
    void EnsureOpen();
    void ReadCentralDirectory();
    std::wstring NormalizeName(const std::wstring& name, bool convertBackslashes) const;
    // Index of the member with that folder and base name, or -1.
    int FindEntryIndex(const std::wstring& folder, const std::wstring& baseName) const;
    const ZipEntryRecord* RecordAt(int64_t index) const;
    std::wstring MemberName(int memberIndex) const;
    int GetEncryptionForNewMember(const std::wstring& name);
    int CheckWritable();
    void SaveChanges();
    // Writes the stored and pending members (settled) when anything changed.
    void SaveMembers();
    // Writes the whole archive into `target`; the copies of the stored list and
    // the directory position are committed by the caller.
    void WriteArchive(OutputStream& target, std::vector<ZipEntryRecord>& stored, uint64_t& directoryOffset,
        uint64_t& directorySize);
    void CopyStoredMember(SeekableInputStream& source, CountingOutputStream& out, ZipEntryRecord& entry, bool& dropped);
    void WritePendingMember(CountingOutputStream& out, PendingZipEntry& entry);
    // Reads `data` and has the archive's threads compress it into `entry`.
    void StartCompression(InputStream& data, PendingZipEntry& entry);
    // Waits for the compression of the memory members and takes their results into
    // the pending list: before anything reads their sizes or bytes. A member whose
    // compression failed leaves the list; the first failure is kept for the next
    // save to report. Const: what the members hold does not change by it.
    void SettlePending() const;
    // Waits for one member's compression and takes its result (see SettlePending);
    // false when it failed: the caller takes it out of the list.
    bool SettleEntry(PendingZipEntry& entry) const;
    // Has the archive's threads compress the waiting members in the pending list's
    // order, the order a save writes them in, without waiting.
    void StartSettling() const;
    // Writes the directory of `stored` and the pending list at the output's
    // position (`base` is the file position of its count 0).
    void WriteCentralDirectory(CountingOutputStream& out, int64_t base, const std::vector<ZipEntryRecord>& stored,
        uint64_t& directoryOffset, uint64_t& directorySize);

    // Reading a stored member sets its time to now (touchOnRead).
    void TouchOnRead(ZipEntryRecord& entry);

    // Stream members. PrepareStreamMember finishes what is open, tests the file for
    // writing and removes an earlier member of the name; it returns the name
    // normalised. NewStreamEntry makes the member's record.
    std::wstring PrepareStreamMember(const std::wstring& name);
    ZipEntryRecord NewStreamEntry(const std::wstring& name, const long long* modificationTime,
        const unsigned int* attributes) const;
    void EndMemberWrite(ZipFileMemberOutputStream* stream, const ZipEntryRecord& entry, CountingOutputStream& out,
        int64_t base);
    // Puts the directory of the stored list back at `offset` after a stream member
    // failed, so the archive stays as it was.
    void AbortMemberWrite(ZipFileMemberOutputStream* stream, uint64_t offset);
    void RestoreCentralDirectory(uint64_t offset);
    void CloseSource();
    void TruncateArchive(uint64_t size);
    // The archive file as it was when the stored list last matched it (read or
    // written by this object); opening it again skips reading the directory while
    // the file is unchanged.
    struct FileIdentity {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = -1;
        int64_t modifiedSeconds = 0;
        int64_t modifiedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    FileIdentity CurrentIdentity() const;
    void RememberIdentity();

    std::wstring m_path;
    MZipAuthentizationCache* m_cache;
    bool m_createIfUnusable = false;
    bool m_deleteOnOpenError = false;
    bool m_touchOnRead = false;
    bool m_changed = false;
    uint16_t m_directoryEncryption = 0;
    int m_newMemberKind = ZipMember::ENotAsked;
    std::string m_comment;
    bool m_opened = false;
    uint64_t m_directoryOffset = 0;
    uint64_t m_directorySize = 0;
    uint16_t m_versionMadeBy = 0;
    uint16_t m_highestVersion = 0;
    std::vector<ZipEntryRecord> m_stored;
    FileInputStream m_ownFile;
    SeekableInputStream* m_source = nullptr;
    // Settled in place (SettlePending), hence mutable.
    mutable std::vector<PendingZipEntry> m_pending;
    mutable std::exception_ptr m_compressionError;
    ZipFileMemberOutputStream* m_openWriter = nullptr;
    FileIdentity m_knownFile;
    // Last: its threads end before anything they fill goes away.
    std::unique_ptr<MemberCompression> m_compression;
};
