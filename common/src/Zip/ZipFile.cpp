#include "Zip/ZipFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_set>
#include <utility>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Crypto/Crc32.h"
#include "Crypto/RawDeflater.h"
#include "Files/NativePath.h"
#include "MTUtils/ObjectPool.h"
#include "MTUtils/WorkerGroup.h"
#include "Platform/FileAccess.h"
#include "Platform/FileReplace.h"
#include "Platform/SecureRandom.h"
#include "Streams/BufferedOutputStream.h"
#include "Streams/FileBesideOutputStream.h"
#include "Streams/FileOutputStream.h"
#include "Streams/HashFeed.h"
#include "Streams/PartialInputStream.h"
#include "Streams/StdInputStream.h"
#include "Streams/StringInputStream.h"
#include "Streams/Streams.h"
#include "Config/KXLogger.h"
#include "Zip/MZipAuthentizationCache.h"
#include "Zip/TZipFileEntry.h"
#include "Zip/TZipFileEntryIterator.h"
#include "Zip/ZipCentralDirectory.h"
#include "Zip/ZipDosTime.h"
#include "Zip/ZipErrors.h"
#include "Zip/ZipExtraFieldBuffer.h"
#include "Zip/ZipFileMemberDataInputStream.h"
#include "Zip/ZipFileMemberDataOutputStream.h"
#include "Zip/ZipFileMemberOutputStream.h"
#include "Zip/ZipHeaders.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

using namespace ZipHeaders;

// A memory member's compression on the archive's threads: its bytes until they
// are compressed, the result, or what made it fail.
struct PendingCompression {
    std::unique_ptr<std::string> bytes;
    PendingZipEntry result;
    std::exception_ptr error;
    bool done = false; // set under the compression's lock
};

// What compression threads reuse from member to member and from archive to
// archive (of this copy of the library): deflaters, and the buffers that hold
// members' bytes. Made again for every archive, they would be handed back to the
// system and mapped again each time. Bounded: a few per processor, and buffers
// up to KeptBufferSize bytes; larger ones are freed.
struct CompressionPools {
    static constexpr size_t KeptBufferSize = 256 * 1024;

    static CompressionPools& Shared()
    {
        static CompressionPools pools;
        return pools;
    }

    void KeepBuffer(std::unique_ptr<std::string> buffer)
    {
        if (buffer != nullptr && buffer->capacity() <= KeptBufferSize) {
            buffer->clear();
            buffers.Give(std::move(buffer));
        }
    }

    MTUtils::ObjectPool<RawDeflater> deflaters {2 * std::max(1U, std::thread::hardware_concurrency())};
    // As many as the members that wait for or are in compression at once.
    MTUtils::ObjectPool<std::string> buffers {4 * std::max(1U, std::thread::hardware_concurrency())};
};

// The threads that compress an archive's memory members. One per usable
// processor, whatever the machine's load: compression keeps a processor busy by
// itself, and the scheduler shares each processor between threads, so fewer
// threads would only get a smaller share. (Unpacking, which waits on the file
// system, takes fewer on a loaded machine.)
//
// Members wait in one queue, from which the threads take them one at a time. The
// threads are woken once for every BatchSize bytes added, not for every member:
// every wake-up (and every wake-up of the adding thread, once there is room for
// more) costs a processor switch or two, which small members would pay for every
// few kilobytes compressed. Taking single members keeps the threads' shares even
// to the end.
//
// A save writes the members while the threads still compress the last ones (the
// file's bytes go to the disk meanwhile): the waiting members are put in the
// order they are written in, and the saving thread waits for each in turn.
class MemberCompression {
public:
    static constexpr size_t BatchSize = 128 * 1024;

    CompressionPools& pools = CompressionPools::Shared();

    // Takes a member read into `job->bytes`; every BatchSize bytes wake a thread.
    void Add(std::shared_ptr<PendingCompression> job);
    // Puts the waiting members among `order` first, in that order, and has the
    // threads take members until none waits; returns at once.
    void Start(const std::vector<std::shared_ptr<PendingCompression>>& order);
    // Waits until the member is compressed (after Start).
    void WaitFor(const PendingCompression& job);
    // Starts as Start does, in the order of the members' adding, and waits until
    // every member added is compressed.
    void Finish();

private:
    // A thread's turn: it compresses waiting members, about `budget` bytes of them.
    void Compress(size_t budget);
    // Puts the waiting members among `order` first, in that order (under the lock).
    void Reorder(const std::vector<std::shared_ptr<PendingCompression>>& order);

    std::mutex m_mutex;
    std::condition_variable m_done;
    const PendingCompression* m_awaited = nullptr; // the member WaitFor waits for
    std::deque<std::shared_ptr<PendingCompression>> m_waiting;
    size_t m_unannounced = 0; // bytes added since a thread was last woken
    // Last: its threads end before the members they take go away.
    MTUtils::WorkerGroup m_workers {MTUtils::WorkerGroup::UsableProcessors()};
};

namespace {

const wchar_t* const StreamPath = L"::stream";
const wchar_t* const TempSuffix = L".temp";
constexpr unsigned int FileBufferSize = 65536;

// The setting that holds the password of encrypted members when the archive has
// no authentication cache, and its default.
const char* const DefaultPasswordKey = "zip_default_password";
const wchar_t* const DefaultPasswordValue = L"qimb";

bool CompareEntries(const ZipEntryRecord& a, const ZipEntryRecord& b)
{
    if (int order = a.folder.compare(b.folder); order != 0)
        return order < 0;
    if (int order = a.baseName.compare(b.baseName); order != 0)
        return order < 0;
    return a.dosDateTime < b.dosDateTime;
}

bool SameName(const ZipEntryRecord& a, const ZipEntryRecord& b)
{
    return a.folder == b.folder && a.baseName == b.baseName;
}

// The archive's own source seen by a member stream that must not close it.
class BorrowedSource : public InputStream {
public:
    explicit BorrowedSource(SeekableInputStream& source) : m_source(source) {}
    int64_t Read(void* buffer, size_t size) override { return m_source.Read(buffer, size); }
    int64_t Skip(int64_t count) override { return m_source.Skip(count); }
    int64_t Available() override { return m_source.Available(); }
    void Reset() override { m_source.Reset(); }

private:
    SeekableInputStream& m_source;
};

// The encryption kind of AES data with that many key bits.
int KindOfAesBits(int bits)
{
    for (uint8_t strength = 1; strength <= 3; ++strength) {
        if (BitsOfAesStrength(strength) == bits)
            return KindOfAesStrength(strength);
    }
    throw KXException(0, "Not supported AES bits");
}

// The kind of an encrypted member's data and, for AES, its real method and key
// bits, from its local header's flags, method and extra fields.
void DescribeEncryption(uint16_t flags, uint16_t method, const ZipExtraFieldBuffer& extra,
    ZipFileMemberDataInputStream::Description& member)
{
    if (flags & StrongEncryptionFlag) {
        member.kind = ZipMember::EStrongEncryption;
        return;
    }
    if (method != ZipMember::AesEncrypted) {
        member.kind = ZipMember::ETraditional;
        return;
    }
    ZipAesField aes;
    if (!ReadAesField(extra, aes))
        throw KXException(ZipErrors::BadArchive, "Missing AES encryption header");
    member.method = aes.method;
    member.aesBits = BitsOfAesStrength(aes.strength);
    member.kind = KindOfAesBits(member.aesBits);
}

// Reads a stored member's local header record and describes its data: where it
// starts in the source (`dataStart`), its length, compression and encryption.
ZipFileMemberDataInputStream::Description DescribeMemberData(SeekableInputStream& source, const ZipEntryRecord& entry,
    int index, MZipDataSecurityProvider* provider, uint64_t& dataStart)
{
    LocalHeader header;
    ZipExtraFieldBuffer extra;
    const LocalRecordRead read = ReadLocalRecord(source, entry.localHeaderOffset, header, extra);
    if (read == LocalRecordRead::NoSignature)
        throw KXException(0, "Local file signature doesn't match");
    if (read != LocalRecordRead::Read)
        throw KXException(ZipErrors::BadArchive, "");
    uint16_t flags = header.flags;
    if (entry.Kind() != ZipMember::ENoEncryption)
        flags |= EncryptedFlag;
    if (entry.Kind() == ZipMember::EStrongEncryption)
        flags |= EncryptedFlag | StrongEncryptionFlag;
    dataStart = entry.localHeaderOffset + LocalHeaderSize + header.nameLength + header.extraLength;
    uint64_t length = entry.compressedSize;
    if ((flags & (EncryptedFlag | StrongEncryptionFlag)) == (EncryptedFlag | StrongEncryptionFlag)) {
        uint16_t algorithm = 0;
        const uint64_t headerLength = static_cast<uint64_t>(ZipCentralDirectory::ReadDecryptionHeader(source, algorithm));
        dataStart += headerLength;
        length = length > headerLength ? length - headerLength : 0;
    }

    ZipFileMemberDataInputStream::Description member;
    member.provider = provider;
    member.memberIndex = index;
    member.compressedSize = length;
    member.uncompressedSize = entry.uncompressedSize;
    member.method = header.method;
    if (flags & EncryptedFlag)
        DescribeEncryption(flags, header.method, extra, member);
    // Every member with a checksum has it compared at its end.
    member.checkCrc = entry.crc32 != 0;
    member.expectedCrc = entry.crc32;
    return member;
}

// The local header of a new stream member of encryption `kind`: its CRC-32 and
// sizes follow the data in a descriptor.
LocalHeader StreamMemberHeader(int kind, uint32_t dosDateTime)
{
    LocalHeader header;
    header.versionNeeded = kind == ZipMember::EStrongEncryption ? 51 : 20;
    header.flags = DescriptorFlag;
    if (kind != ZipMember::ENoEncryption)
        header.flags |= EncryptedFlag;
    if (kind == ZipMember::EStrongEncryption)
        header.flags |= StrongEncryptionFlag;
    header.method = ZipMember::IsAesKind(kind) ? ZipMember::AesEncrypted : ZipMember::Deflated;
    header.dosDateTime = dosDateTime;
    return header;
}

// What the data writer of a new stream member needs: its local header record and
// encryption. The entry takes the method, flags and AES field written.
ZipFileMemberDataOutputStream::Description DescribeNewMember(
    ZipEntryRecord& entry, int kind, MZipDataSecurityProvider* provider)
{
    if (kind < ZipMember::ENoEncryption || kind > ZipMember::EStrongEncryption)
        throw KXException(0, "Unsupported encryption");
    ZipFileMemberDataOutputStream::Description member;
    ZipExtraFieldBuffer extra;
    member.name = AddUnicodePathField(extra, entry.FullName());
    if (ZipMember::IsAesKind(kind)) {
        // New AES members always use 256-bit keys.
        kind = ZipMember::EAes256;
        entry.aes = ZipAesField{2, 3, ZipMember::Deflated};
        if (!AddAesField(extra, entry.aes))
            throw KXException(0, "Failed to add encrypted chunk");
    }
    member.header = StreamMemberHeader(kind, entry.dosDateTime);
    member.extra = std::string(extra.Bytes());
    member.provider = provider;
    member.memberIndex = ZipMember::NewMember;
    member.method = ZipMember::Deflated;
    member.kind = kind;
    entry.method = member.header.method;
    entry.generalFlags = member.header.flags;
    entry.internalFlags = static_cast<uint16_t>(kind | ZipMember::DataDescriptorFlag);
    return member;
}

// Compresses the bytes of a memory member: its compressed bytes, sizes, CRC-32 and
// method. A member without bytes is stored: no compressed data at all; so is one
// that deflate does not make smaller (random bytes, data compressed already),
// whose deflate data would be its bytes with block headers added. `deflater` is
// taken from the pool when the member needs one and there is none yet; one that
// failed is dropped (not given back).
void CompressMemberData(MTUtils::ObjectPool<RawDeflater>& deflaters, std::unique_ptr<RawDeflater>& deflater,
    const std::string& data, PendingZipEntry& entry)
{
    Crc32 crc;
    FeedHash(crc, data.data(), data.size());
    entry.uncompressedSize = data.size();
    entry.crc32 = crc.Value();
    if (data.empty()) {
        entry.compressed.clear();
        entry.method = ZipMember::Stored;
    } else {
        if (deflater == nullptr)
            deflater = deflaters.Take();
        try {
            deflater->Deflate(data.data(), data.size(), entry.compressed);
        } catch (...) {
            deflater.reset();
            throw;
        }
        entry.method = ZipMember::Deflated;
        if (entry.compressed.size() >= data.size()) {
            entry.compressed.assign(data.begin(), data.end());
            entry.method = ZipMember::Stored;
        }
    }
    entry.compressedSize = entry.compressed.size();
}

// Compresses one member of a batch with the turn's deflater; its failure stays with it.
void CompressJob(CompressionPools& pools, std::unique_ptr<RawDeflater>& deflater, PendingCompression& job)
{
    try {
        CompressMemberData(pools.deflaters, deflater, *job.bytes, job.result);
    } catch (...) {
        job.error = std::current_exception();
    }
    pools.KeepBuffer(std::move(job.bytes));
}

} // namespace

void MemberCompression::Add(std::shared_ptr<PendingCompression> job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_unannounced += job->bytes->size();
        m_waiting.push_back(std::move(job));
        if (m_unannounced < BatchSize)
            return;
        m_unannounced = 0;
    }
    m_workers.Submit([this] { Compress(BatchSize); });
}

void MemberCompression::Start(const std::vector<std::shared_ptr<PendingCompression>>& order)
{
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_unannounced = 0;
        if (!order.empty())
            Reorder(order);
        waiting = m_waiting.size();
    }
    // No more threads than members: a question about the archive wakes none
    // when every member is done.
    for (size_t thread = 0; thread < std::min<size_t>(waiting, m_workers.Threads()); ++thread)
        m_workers.Submit([this] { Compress(std::numeric_limits<size_t>::max()); });
}

void MemberCompression::Reorder(const std::vector<std::shared_ptr<PendingCompression>>& order)
{
    std::unordered_set<const PendingCompression*> waiting;
    for (const auto& job : m_waiting)
        waiting.insert(job.get());
    std::deque<std::shared_ptr<PendingCompression>> ordered;
    for (const auto& job : order)
        if (job != nullptr && waiting.erase(job.get()) != 0)
            ordered.push_back(job);
    // Waiting members outside the order (none in a save) follow in their own order.
    for (auto& job : m_waiting)
        if (waiting.contains(job.get()))
            ordered.push_back(std::move(job));
    m_waiting = std::move(ordered);
}

void MemberCompression::WaitFor(const PendingCompression& job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_awaited = &job;
    m_done.wait(lock, [&job] { return job.done; });
    m_awaited = nullptr;
}

void MemberCompression::Finish()
{
    Start({});
    m_workers.Wait();
}

void MemberCompression::Compress(size_t budget)
{
    // One deflater for the whole turn: its state (a few hundred kilobytes) stays in
    // this processor's caches from member to member.
    std::unique_ptr<RawDeflater> deflater;
    for (size_t taken = 0; taken < budget;) {
        std::shared_ptr<PendingCompression> job;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_waiting.empty())
                break;
            job = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        taken += job->bytes->size();
        CompressJob(pools, deflater, *job);
        std::lock_guard<std::mutex> lock(m_mutex);
        job->done = true;
        if (m_awaited == job.get())
            m_done.notify_one();
    }
    pools.deflaters.Give(std::move(deflater));
}

// ---------------------------------------------------------------------------
// Construction and lifetime.

ZipFile::ZipFile(const std::wstring& path, MZipAuthentizationCache* cache, bool createIfUnusable, bool deleteOnOpenError,
    bool touchOnRead)
    : m_path(path)
    , m_cache(cache)
    , m_createIfUnusable(createIfUnusable)
    , m_deleteOnOpenError(deleteOnOpenError)
    , m_touchOnRead(touchOnRead)
{
    Open();
}

ZipFile::ZipFile(SeekableInputStream& stream, MZipAuthentizationCache* cache)
    : m_path(StreamPath)
    , m_cache(cache)
    , m_source(&stream)
{
    Open();
}

ZipFile::~ZipFile()
{
    Close();
    m_stored.clear();
    m_pending.clear();
    m_ownFile.Close();
}

bool ZipFile::IsStreamArchive() const
{
    return m_path == StreamPath;
}

void ZipFile::Open()
{
    EnsureOpen();
}

int ZipFile::Close()
{
    int result = 0;
    try {
        if (m_openWriter != nullptr)
            m_openWriter->Finish();
    } catch (...) {
        result = ZipErrors::CloseFailed;
    }
    try {
        CloseSource();
        SaveChanges();
    } catch (...) {
        result = ZipErrors::CloseFailed;
    }
    return result;
}

void ZipFile::CloseSource()
{
    if (m_opened) {
        m_opened = false;
        m_source->Close();
    }
}

// ---------------------------------------------------------------------------
// Opening and the central directory.

void ZipFile::EnsureOpen()
{
    if (m_opened)
        return;
    SaveChanges();
    int code = 0;
    try {
        if (!IsStreamArchive()) {
            m_ownFile.Close();
            m_ownFile.Open(m_path, false);
            m_source = &m_ownFile;
        }
        // The stored list still describes the file when nobody changed it since.
        if (IsStreamArchive() || m_changed || m_knownFile.size < 0 || !(CurrentIdentity() == m_knownFile)) {
            ReadCentralDirectory();
            RememberIdentity();
        }
        m_opened = true;
    } catch (const KXException& error) {
        code = error.GetErrorCode();
    } catch (...) {
        code = ZipErrors::OtherOpenFailure;
    }
    if (m_opened)
        return;
    m_ownFile.Close();
    if (m_deleteOnOpenError && code != 0 && CUtils::FileExists(m_path) && !CUtils::DeleteFileKX(m_path))
        throw KXException(ZipErrors::DeleteFailed, "Failed to delete zip file on open error");
    if (m_createIfUnusable) {
        try {
            CUtils::CreateDirectories(m_path, true);
            m_ownFile.Open(m_path, true);
            m_source = &m_ownFile;
            m_stored.clear();
            m_comment.clear();
            m_knownFile = FileIdentity();
            m_directoryOffset = 0;
            m_directorySize = 0;
            m_changed = true;
            m_opened = true;
        } catch (const KXException&) {
            m_ownFile.Close();
        }
    } else if (code != 0) {
        throw KXException(code, "");
    }
    if (!m_opened)
        throw KXException(ZipErrors::NotOpened, "");
}

ZipFile::FileIdentity ZipFile::CurrentIdentity() const
{
    FileIdentity identity;
    struct stat status {};
    if (IsStreamArchive() || stat(NativePath(m_path).c_str(), &status) != 0)
        return identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modifiedSeconds = status.st_mtim.tv_sec;
    identity.modifiedNanoseconds = status.st_mtim.tv_nsec;
    return identity;
}

void ZipFile::RememberIdentity()
{
    m_knownFile = CurrentIdentity();
}

namespace {

// Where a member's bytes end at the earliest: its local header's fixed part and
// its data (name and extra fields only add to it).
uint64_t EarliestEnd(const ZipEntryRecord& entry)
{
    const uint64_t largest = std::numeric_limits<uint64_t>::max();
    const uint64_t start = entry.localHeaderOffset;
    if (start > largest - LocalHeaderSize || entry.compressedSize > largest - LocalHeaderSize - start)
        return largest;
    return start + LocalHeaderSize + entry.compressedSize;
}

// Refuses a directory whose members overlap: two members that share a local
// header, or a member whose data reaches into the next one's header. No writer
// makes such archives; they let a small archive unpack its one compressed member
// many times over.
void RefuseOverlappingMembers(const std::vector<ZipEntryRecord>& entries, const std::wstring& path)
{
    std::vector<const ZipEntryRecord*> byOffset;
    byOffset.reserve(entries.size());
    for (const ZipEntryRecord& entry : entries)
        byOffset.push_back(&entry);
    std::sort(byOffset.begin(), byOffset.end(),
        [](const ZipEntryRecord* a, const ZipEntryRecord* b) { return a->localHeaderOffset < b->localHeaderOffset; });
    for (size_t index = 1; index < byOffset.size(); ++index) {
        if (EarliestEnd(*byOffset[index - 1]) > byOffset[index]->localHeaderOffset) {
            KX_LOG(true, "Zip file {0} refused: its members {1} and {2} overlap", path, byOffset[index - 1]->FullName(),
                byOffset[index]->FullName());
            throw KXException(ZipErrors::OverlappingMembers, "Members overlap");
        }
    }
}

} // namespace

void ZipFile::ReadCentralDirectory()
{
    m_knownFile = FileIdentity();
    m_stored.clear();
    m_directoryOffset = 0;
    m_directorySize = 0;
    ZipCentralDirectory::Contents contents;
    try {
        ZipCentralDirectory::Read(*m_source, contents);
    } catch (...) {
        m_directoryEncryption = contents.directoryEncryption;
        throw;
    }
    m_comment = std::move(contents.comment);
    m_directoryOffset = contents.offset;
    m_directorySize = contents.size;
    m_stored = std::move(contents.entries);
    std::stable_sort(m_stored.begin(), m_stored.end(), CompareEntries);
    // Of members listed under the same name, the last one (the latest, or the
    // later in the directory) stays.
    size_t kept = 0;
    for (size_t index = 0; index < m_stored.size(); ++index) {
        if (index + 1 < m_stored.size() && SameName(m_stored[index], m_stored[index + 1])) {
            m_changed = true;
            continue;
        }
        if (kept != index)
            m_stored[kept] = std::move(m_stored[index]);
        ++kept;
    }
    m_stored.resize(kept);
    try {
        RefuseOverlappingMembers(m_stored, m_path);
    } catch (...) {
        m_stored.clear();
        throw;
    }
}

// ---------------------------------------------------------------------------
// Names and queries.

std::wstring ZipFile::NormalizeName(const std::wstring& name, bool convertBackslashes) const
{
    std::wstring result = name;
    if (!m_path.empty() && name.compare(0, m_path.size(), m_path) == 0)
        result = name.size() > m_path.size() ? name.substr(m_path.size() + 1) : std::wstring();
    if (convertBackslashes)
        std::replace(result.begin(), result.end(), L'\\', L'/');
    if (!result.empty() && result.front() == L'/')
        result.erase(0, 1);
    return result;
}

int ZipFile::FindEntryIndex(const std::wstring& folder, const std::wstring& baseName) const
{
    ZipEntryRecord key;
    key.folder = folder;
    key.baseName = baseName;
    const auto byName = [](const ZipEntryRecord& a, const ZipEntryRecord& b) {
        if (int order = a.folder.compare(b.folder); order != 0)
            return order < 0;
        return a.baseName.compare(b.baseName) < 0;
    };
    const auto stored = std::lower_bound(m_stored.begin(), m_stored.end(), key, byName);
    if (stored != m_stored.end() && SameName(*stored, key))
        return static_cast<int>(stored - m_stored.begin());
    const auto pending = std::lower_bound(m_pending.begin(), m_pending.end(), key, byName);
    if (pending != m_pending.end() && SameName(*pending, key))
        return static_cast<int>(pending - m_pending.begin()) | ZipMember::PendingBit;
    return ZipMember::NoMember;
}

const ZipEntryRecord* ZipFile::RecordAt(int64_t index) const
{
    if (index < 0)
        return nullptr;
    const size_t position = static_cast<size_t>(index & ZipMember::PositionMask);
    if (index & ZipMember::PendingBit)
        return position < m_pending.size() ? &m_pending[position] : nullptr;
    return position < m_stored.size() ? &m_stored[position] : nullptr;
}

int ZipFile::FindEntry(const std::wstring& name, TZipFileEntry& entry, bool convertBackslashes)
{
    EnsureOpen();
    ZipEntryRecord key;
    ZipCentralDirectory::SplitName(NormalizeName(name, convertBackslashes), key);
    int index = FindEntryIndex(key.folder, key.baseName);
    if (index >= 0 && (index & ZipMember::PendingBit)) {
        // Its sizes are known once it is compressed (a failed one leaves the list).
        SettlePending();
        index = FindEntryIndex(key.folder, key.baseName);
    }
    const ZipEntryRecord* record = RecordAt(index);
    if (record == nullptr)
        return ZipErrors::NoSuchMember;
    entry.archive = this;
    entry.crc32 = record->crc32;
    entry.index = index;
    entry.modificationTime = ZipDosTime::ToTime(record->dosDateTime);
    entry.compressedSize = record->compressedSize;
    entry.uncompressedSize = record->uncompressedSize;
    entry.attributes = record->attributes;
    return 0;
}

int ZipFile::GetArchiveComment(std::wstring& comment)
{
    comment = CUtils::StringUTF8ToWstring(m_comment);
    return 0;
}

int ZipFile::GetEntriesCount() const
{
    return static_cast<int>(m_stored.size() + m_pending.size());
}

TZipFileEntryIterator ZipFile::IterateEntries(const std::wstring& prefix, unsigned flags) const
{
    return TZipFileEntryIterator(*this, prefix, flags);
}

// ---------------------------------------------------------------------------
// Member data.

InputStream* ZipFile::OpenMemberStream(int index, bool standalone, uint64_t* uncompressedSize)
{
    EnsureOpen();
    if (index < 0)
        throw KXException(ZipErrors::BadIndex, "");
    if (standalone && IsStreamArchive())
        throw KXException(0, "Standalone file data stream is not possible for readonly zip");
    if (RecordAt(index) == nullptr)
        throw KXException(ZipErrors::BadIndex, "");
    if (index & ZipMember::PendingBit)
        return new ZipFileMemberDataInputStream(nullptr, {}); // no data in the file yet

    ZipEntryRecord& entry = m_stored[static_cast<size_t>(index)];
    TouchOnRead(entry);
    std::unique_ptr<SeekableInputStream> ownSource;
    if (standalone)
        ownSource = std::make_unique<FileInputStream>(m_path);
    SeekableInputStream& source = standalone ? *ownSource : *m_source;
    uint64_t dataStart = 0;
    const auto member = DescribeMemberData(source, entry, index, this, dataStart);
    if (uncompressedSize != nullptr)
        *uncompressedSize = entry.uncompressedSize;

    // The data window, measured from the start of the source (so that Reset finds
    // the window again).
    source.Seek(0);
    InputStream* windowSource = standalone ? static_cast<InputStream*>(ownSource.release()) : new BorrowedSource(source);
    auto* window = new PartialInputStream(
        windowSource, static_cast<int64_t>(member.compressedSize), static_cast<int64_t>(dataStart));
    return new ZipFileMemberDataInputStream(window, member);
}

void ZipFile::TouchOnRead(ZipEntryRecord& entry)
{
    if (!m_touchOnRead)
        return;
    const uint32_t now = ZipDosTime::Now();
    if (now != entry.dosDateTime) {
        entry.dosDateTime = now;
        m_changed = true;
    }
}

// ---------------------------------------------------------------------------
// Security provider.

std::wstring ZipFile::MemberName(int memberIndex) const
{
    if (memberIndex == ZipMember::NewMember || memberIndex < 0)
        return std::wstring();
    const ZipEntryRecord* record = RecordAt(memberIndex);
    return record == nullptr ? std::wstring() : record->FullName();
}

int ZipFile::GetPassword(int memberIndex, std::wstring& password)
{
    if (m_cache == nullptr) {
        Config config;
        password = config->GetProperty(std::string(DefaultPasswordKey));
        if (password.empty())
            password = DefaultPasswordValue;
        return EPasswordMayRetry;
    }
    return m_cache->GetPassword(this, MemberName(memberIndex), static_cast<unsigned>(memberIndex),
        memberIndex == ZipMember::NewMember, password);
}

void ZipFile::PasswordAccepted(int memberIndex, const std::wstring& password)
{
    if (m_cache != nullptr)
        m_cache->PasswordAccepted(this, MemberName(memberIndex), password);
}

void ZipFile::FillSalt(std::string& salt)
{
    // Salts come from the secure random source; a cache may choose its own, but
    // never one of another length or all zeros.
    Platform::SecureRandomBytes(salt.data(), salt.size());
    if (m_cache == nullptr)
        return;
    std::string offered = salt;
    m_cache->FillSalt(offered);
    if (offered.size() == salt.size() && offered.find_first_not_of('\0') != std::string::npos)
        salt = offered;
}

int ZipFile::GetEncryptionForNewMember(const std::wstring& name)
{
    if (m_newMemberKind == ZipMember::ENotAsked && m_cache != nullptr) {
        m_newMemberKind = m_cache->GetEncryption(this, name);
        if (m_newMemberKind == ZipMember::ENotAsked)
            m_newMemberKind = ZipMember::ENoEncryption;
    }
    return m_cache == nullptr ? ZipMember::ENoEncryption : m_newMemberKind;
}

// ---------------------------------------------------------------------------
// Stream members.

RefPtr<OutputStream> ZipFile::AddFile(const std::wstring& name, const long long* modificationTime, const unsigned int* attributes)
{
    ZipEntryRecord entry = NewStreamEntry(PrepareStreamMember(name), modificationTime, attributes);
    const auto member = DescribeNewMember(entry, GetEncryptionForNewMember(entry.FullName()), this);
    m_highestVersion = std::max(m_highestVersion, member.header.versionNeeded);

    const uint64_t offset = entry.localHeaderOffset;
    auto file = std::make_unique<FileOutputStream>(m_path, FileOutputStream::EAppend);
    file->Seek(static_cast<int64_t>(offset));
    auto output = std::make_unique<BufferedOutputStream>(*file, false, FileBufferSize);
    try {
        auto writer = std::make_unique<ZipFileMemberDataOutputStream>(*output, static_cast<int64_t>(offset), member);
        auto stream = std::make_shared<ZipFileMemberOutputStream>(this, std::move(file), std::move(output),
            static_cast<int64_t>(offset), std::move(writer), entry);
        m_openWriter = stream.get();
        return stream;
    } catch (...) {
        // The local header may already be on its way into the file: put the
        // directory back.
        output.reset();
        file.reset();
        RestoreCentralDirectory(offset);
        throw;
    }
}

std::wstring ZipFile::PrepareStreamMember(const std::wstring& name)
{
    if (m_openWriter != nullptr)
        throw KXException(0, "Add file stream already exists");
    if (int code = Close(); code != 0)
        throw KXException(code, "");
    if (int code = CheckWritable(); code != 0)
        throw KXException(code, "");
    const std::wstring normalized = NormalizeName(name, true);
    if (int code = RemoveEntry(normalized); code != 0 && code != ZipErrors::NoSuchMember)
        throw KXException(code, "Failed to remove previous file");
    EnsureOpen();
    CloseSource();
    return normalized;
}

ZipEntryRecord ZipFile::NewStreamEntry(const std::wstring& name, const long long* modificationTime,
    const unsigned int* attributes) const
{
    ZipEntryRecord entry;
    ZipCentralDirectory::SplitName(name, entry);
    // The new member takes the place of the directory, which follows it again.
    entry.localHeaderOffset = m_directoryOffset;
    entry.dosDateTime =
        modificationTime != nullptr ? ZipDosTime::FromTime(static_cast<time_t>(*modificationTime)) : ZipDosTime::Now();
    entry.attributes = attributes != nullptr ? static_cast<uint16_t>(*attributes & 0xFFFF) : ZipMember::ArchiveAttribute;
    return entry;
}

void ZipFile::EndMemberWrite(ZipFileMemberOutputStream* stream, const ZipEntryRecord& entry, CountingOutputStream& out,
    int64_t base)
{
    if (stream != m_openWriter)
        throw KXException(0, "Invalid stream write end");
    m_openWriter = nullptr;
    const auto place = std::upper_bound(m_stored.begin(), m_stored.end(), entry, CompareEntries);
    const auto inserted = m_stored.insert(place, entry);
    try {
        out.Flush();
        uint64_t offset = 0;
        uint64_t size = 0;
        WriteCentralDirectory(out, base, m_stored, offset, size);
        out.Flush();
        TruncateArchive(static_cast<uint64_t>(base + out.GetCount()));
        m_directoryOffset = offset;
        m_directorySize = size;
    } catch (...) {
        m_stored.erase(inserted);
        throw;
    }
    m_changed = false;
    CloseSource();
    RememberIdentity();
}

void ZipFile::AbortMemberWrite(ZipFileMemberOutputStream* stream, uint64_t offset)
{
    if (stream == m_openWriter)
        m_openWriter = nullptr;
    try {
        RestoreCentralDirectory(offset);
    } catch (const std::exception& error) {
        KX_LOG(true, "The directory of zip file {0} could not be restored: {1}", m_path, std::string(error.what()));
    }
}

void ZipFile::RestoreCentralDirectory(uint64_t offset)
{
    CloseSource();
    FileOutputStream file(m_path, FileOutputStream::EAppend);
    file.Seek(static_cast<int64_t>(offset));
    BufferedOutputStream out(file, false, FileBufferSize);
    uint64_t directoryOffset = 0;
    uint64_t directorySize = 0;
    WriteCentralDirectory(out, static_cast<int64_t>(offset), m_stored, directoryOffset, directorySize);
    out.Flush();
    TruncateArchive(offset + static_cast<uint64_t>(out.GetCount()));
    file.Close();
    m_directoryOffset = directoryOffset;
    m_directorySize = directorySize;
    RememberIdentity();
}

void ZipFile::TruncateArchive(uint64_t size)
{
    // A directory shorter than the one it replaced leaves nothing of it behind.
    std::error_code error;
    const std::filesystem::path path(NativePath(m_path));
    if (std::filesystem::file_size(path, error) > size && !error)
        std::filesystem::resize_file(path, size, error);
    if (error)
        throw KXException(error.value(), "Failed to truncate zip file");
}

// ---------------------------------------------------------------------------
// Memory members and removal.

void ZipFile::AddFile(const std::wstring& name, InputStream& data, bool checkWritable)
{
    std::wstring entryName = name;
    if (data.Available() > 0 && !entryName.empty() && entryName.back() == L'/')
        entryName.pop_back();
    if (int code = RemoveEntry(entryName); code != 0 && code != ZipErrors::NoSuchMember)
        throw KXException(code, "Failed to remove previous file");
    if (checkWritable) {
        if (int code = CheckWritable(); code != 0)
            throw KXException(code, "Zip file can't be written to");
    }
    PendingZipEntry entry;
    ZipCentralDirectory::SplitName(entryName, entry);
    entry.attributes = ZipMember::ArchiveAttribute;
    if (!entryName.empty() && entryName.back() == L'/')
        entry.attributes |= ZipMember::DirectoryAttribute;
    entry.dosDateTime = ZipDosTime::Now();
    StartCompression(data, entry);
    const auto place = std::upper_bound(m_pending.begin(), m_pending.end(), entry, CompareEntries);
    m_pending.insert(place, std::move(entry));
}

void ZipFile::StartCompression(InputStream& data, PendingZipEntry& entry)
{
    if (m_compression == nullptr)
        m_compression = std::make_unique<MemberCompression>();
    MemberCompression* compression = m_compression.get();
    auto job = std::make_shared<PendingCompression>();
    job->bytes = compression->pools.buffers.Take();
    // Room for what the stream announces; in a buffer that will be kept, in sizes
    // (powers of two) that it seldom outgrows: a buffer that grows takes fresh
    // memory.
    if (const int64_t available = data.Available(); available > 0) {
        const size_t announced = static_cast<size_t>(available);
        job->bytes->reserve(announced <= CompressionPools::KeptBufferSize ? std::bit_ceil(announced) : announced);
    }
    Streams::ReadStream(data, *job->bytes);
    entry.compressing = job;
    compression->Add(std::move(job));
}

void ZipFile::SettlePending() const
{
    if (m_compression == nullptr)
        return;
    m_compression->Finish();
    for (auto entry = m_pending.begin(); entry != m_pending.end();)
        entry = SettleEntry(*entry) ? std::next(entry) : m_pending.erase(entry);
}

bool ZipFile::SettleEntry(PendingZipEntry& entry) const
{
    const std::shared_ptr<PendingCompression> job = std::move(entry.compressing);
    entry.compressing = nullptr;
    if (job == nullptr)
        return true;
    m_compression->WaitFor(*job);
    if (job->error) {
        KX_LOG(true, "Zip member {0} could not be compressed and is left out", entry.FullName());
        if (!m_compressionError)
            m_compressionError = job->error;
        return false;
    }
    entry.compressed = std::move(job->result.compressed);
    entry.compressedSize = job->result.compressedSize;
    entry.uncompressedSize = job->result.uncompressedSize;
    entry.crc32 = job->result.crc32;
    entry.method = job->result.method;
    return true;
}

void ZipFile::StartSettling() const
{
    if (m_compression == nullptr)
        return;
    std::vector<std::shared_ptr<PendingCompression>> order;
    order.reserve(m_pending.size());
    for (const PendingZipEntry& entry : m_pending)
        order.push_back(entry.compressing);
    m_compression->Start(order);
}

void ZipFile::AddFile(const std::wstring& name, std::istream& data, bool checkWritable)
{
    StdInputStream stream(data);
    AddFile(name, stream, checkWritable);
}

void ZipFile::AddFile(const std::wstring& name, const std::string& data, bool checkWritable)
{
    const std::string copy = data;
    StringInputStream stream(copy);
    AddFile(name, stream, checkWritable);
}

int ZipFile::RemoveEntry(const std::wstring& name)
{
    const std::wstring normalized = NormalizeName(name, true);
    TZipFileEntry entry;
    if (FindEntry(normalized, entry, false) != 0)
        return ZipErrors::NoSuchMember;
    if (int code = CheckWritable(); code != 0)
        return code;
    if (FindEntry(normalized, entry, false) != 0)
        return ZipErrors::NoSuchMember;
    const size_t position = static_cast<size_t>(entry.index & ZipMember::PositionMask);
    if (entry.index & ZipMember::PendingBit) {
        m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(position));
    } else {
        m_stored.erase(m_stored.begin() + static_cast<std::ptrdiff_t>(position));
        m_changed = true;
    }
    return Close();
}

int ZipFile::CheckWritable()
{
    if (m_opened) {
        if (int code = Close(); code != 0)
            return code;
    }
    // The archive must open for writing, and its folder must take the temporary
    // file of a save; the archive itself is left where it is.
    const std::string path = NativePath(m_path);
    const int fd = Platform::OpenRegularFile(path, O_WRONLY);
    if (fd < 0)
        return ZipErrors::NotWritable;
    close(fd);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0)
        return ZipErrors::FolderNotWritable;
    return 0;
}

// ---------------------------------------------------------------------------
// Saving.

void ZipFile::SaveChanges()
{
    // The members are written as they are compressed, in the archive's order.
    StartSettling();
    SaveMembers();
    // What was not written (nothing to save, or a failed save) is settled too.
    SettlePending();
    // A member that could not be compressed fails the save, after the others are saved.
    if (const std::exception_ptr failedMember = std::exchange(m_compressionError, nullptr))
        std::rethrow_exception(failedMember);
}

void ZipFile::SaveMembers()
{
    if ((m_pending.empty() && !m_changed) || IsStreamArchive())
        return;
    // The archive is replaced in one step by a complete, synced copy: until then
    // it stays as it was. A copy that cannot be moved into place stays beside it.
    const std::wstring temp = m_path + TempSuffix;
    CUtils::DeleteFileKX(temp);
    Platform::FileBeside file(NativePath(m_path), NativePath(temp));
    if (!file.IsOpen())
        throw KXException(0, "Failed to create temp file for zip write");
    std::vector<ZipEntryRecord> stored = m_stored;
    uint64_t directoryOffset = 0;
    uint64_t directorySize = 0;
    try {
        FileBesideOutputStream out(file, CUtils::WstringToStringUTF8(temp));
        WriteArchive(out, stored, directoryOffset, directorySize);
    } catch (...) {
        throw KXException(0, "");
    }
    if (!file.Finish())
        throw KXException(0, "");
    if (!file.MoveIntoPlace(Platform::ExistingFile::Replace, Platform::FailedMove::KeepTemporary)) {
        KX_LOG(true, "Rename from \"{0}\" to \"{1}\" failed, err: {2}", temp, m_path, file.ErrorNumber());
        throw KXException(ZipErrors::SaveFailed, "Failed to save zip file");
    }
    // The file now holds what the copies say: commit them.
    m_stored = std::move(stored);
    for (PendingZipEntry& pending : m_pending)
        m_stored.push_back(static_cast<ZipEntryRecord&&>(std::move(pending)));
    m_pending.clear();
    std::stable_sort(m_stored.begin(), m_stored.end(), CompareEntries);
    m_directoryOffset = directoryOffset;
    m_directorySize = directorySize;
    m_changed = false;
    RememberIdentity();
}

void ZipFile::WriteArchive(
    OutputStream& target, std::vector<ZipEntryRecord>& stored, uint64_t& directoryOffset, uint64_t& directorySize)
{
    BufferedOutputStream out(target, false, FileBufferSize);
    if (!stored.empty()) {
        FileInputStream in(m_path);
        for (size_t index = 0; index < stored.size();) {
            bool dropped = false;
            CopyStoredMember(in, out, stored[index], dropped);
            if (dropped)
                stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(index));
            else
                ++index;
        }
    }
    // Each memory member once it is compressed; one that failed is left out.
    for (auto entry = m_pending.begin(); entry != m_pending.end();) {
        if (!SettleEntry(*entry)) {
            entry = m_pending.erase(entry);
            continue;
        }
        WritePendingMember(out, *entry);
        ++entry;
    }
    WriteCentralDirectory(out, 0, stored, directoryOffset, directorySize);
    out.Flush();
}

void ZipFile::CopyStoredMember(SeekableInputStream& source, CountingOutputStream& out, ZipEntryRecord& entry, bool& dropped)
{
    LocalHeader header;
    ZipExtraFieldBuffer extra;
    if (ReadLocalRecord(source, entry.localHeaderOffset, header, extra) != LocalRecordRead::Read) {
        // Not a member where the directory says: it is left out.
        dropped = true;
        source.Seek(0);
        return;
    }
    if (header.flags & DescriptorFlag) {
        // The descriptor is not copied: the header takes its values.
        header.flags &= ~DescriptorFlag;
        entry.generalFlags &= ~DescriptorFlag;
        entry.internalFlags &= ~ZipMember::DataDescriptorFlag;
        SetLocalSizes(header, extra, entry.crc32, entry.compressedSize, entry.uncompressedSize);
    }
    entry.localHeaderOffset = static_cast<uint64_t>(out.GetCount());
    const std::string name = AddUnicodePathField(extra, entry.FullName());
    WriteLocalRecord(out, header, name, extra.Bytes());
    // Exactly the directory's compressed size, whatever the local header says.
    Streams::Transfer(source, out, static_cast<int64_t>(entry.compressedSize));
}

void ZipFile::WritePendingMember(CountingOutputStream& out, PendingZipEntry& entry)
{
    entry.localHeaderOffset = static_cast<uint64_t>(out.GetCount());
    ZipExtraFieldBuffer extra;
    const std::string name = AddUnicodePathField(extra, entry.FullName());
    LocalHeader header;
    header.method = entry.method;
    header.dosDateTime = entry.dosDateTime;
    SetLocalSizes(header, extra, entry.crc32, entry.compressedSize, entry.uncompressedSize);
    WriteLocalRecord(out, header, name, extra.Bytes());
    out.Write(entry.compressed.data(), entry.compressed.size());
}

void ZipFile::WriteCentralDirectory(CountingOutputStream& out, int64_t base, const std::vector<ZipEntryRecord>& stored,
    uint64_t& directoryOffset, uint64_t& directorySize)
{
    SettlePending();
    directoryOffset = static_cast<uint64_t>(base + out.GetCount());
    bool needsZip64 = false;
    for (const ZipEntryRecord& entry : stored) {
        ZipCentralDirectory::WriteHeader(out, entry);
        needsZip64 = needsZip64 || ZipCentralDirectory::NeedsZip64(entry);
    }
    for (const PendingZipEntry& entry : m_pending) {
        ZipCentralDirectory::WriteHeader(out, entry);
        needsZip64 = needsZip64 || ZipCentralDirectory::NeedsZip64(entry);
    }
    directorySize = static_cast<uint64_t>(base + out.GetCount()) - directoryOffset;
    ZipCentralDirectory::WriteEnd(out, directoryOffset, directorySize, stored.size() + m_pending.size(), needsZip64,
        m_highestVersion, m_comment);
}
