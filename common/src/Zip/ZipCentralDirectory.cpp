/*
 * Converts between the directory at the end of a zip archive and a list of member records. Read
 * finds the end record in the file's tail, lets a ZIP64 end record replace its values, and then
 * passes each header with its name and extra fields to ParseHeader, which finishes with SplitName.
 * WriteHeader does the reverse for one record, and WriteEnd follows the last header, since it
 * takes the offset and size of the finished directory. Nothing is kept between calls, and damaged
 * input or a field that does not fit ends in a KXException.
 */
#include "Zip/ZipCentralDirectory.h"

#include <algorithm>
#include <cstring>

#include "Streams/InputStream.h"
#include "Streams/OutputStream.h"
#include "Streams/SeekableInputStream.h"
#include "Streams/Streams.h"
#include "Zip/ZipErrors.h"
#include "Zip/ZipExtraFieldBuffer.h"
#include "Zip/ZipHeaders.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

using namespace ZipHeaders;
using ZipErrors::BadArchive;

namespace {

constexpr size_t Zip64RecordReadSize = 341;

void SeekExactly(SeekableInputStream& source, uint64_t position)
{
    if (!SeekTo(source, position))
        throw KXException(BadArchive, "");
}

// Reads exactly `size` bytes of the directory: a directory that ends early is damaged.
void ReadDirectoryBytes(InputStream& source, void* buffer, size_t size)
{
    if (!Streams::ReadExactly(source, buffer, size))
        throw KXException(BadArchive, "");
}

// Skips the archive extra data record that may stand before the directory.
void SkipArchiveExtraData(SeekableInputStream& source, uint64_t offset)
{
    unsigned char head[8];
    if (Streams::ReadExactly(source, head, sizeof head) && CUtils::GetLittleEndian32(head) == ArchiveExtraDataSignature) {
        // The length counts only the bytes after the 8-byte head, so a length of 20 puts the
        // directory 28 bytes further on.
        const uint64_t length = CUtils::GetLittleEndian32(head + 4);
        SeekExactly(source, offset + sizeof head + length);
        return;
    }
    // The probe has consumed up to 8 bytes that belong to the first header, so go back.
    SeekExactly(source, offset);
}

// The signature is optional: an end that cannot be reached or other bytes there are accepted. Only
// a record that is cut short is an error; its content is not evaluated. A size of 10 leaves 8
// bytes to read.
void CheckDigitalSignature(SeekableInputStream& source, uint64_t end)
{
    if (!SeekTo(source, end))
        return;
    unsigned char head[8];
    if (Streams::ReadUpTo(source, head, sizeof head) < 6 || CUtils::GetLittleEndian32(head) != DigitalSignatureSignature)
        return;
    // The 2-byte size follows the signature; two of its bytes are already read.
    const uint16_t size = CUtils::GetLittleEndian16(head + 4);
    const size_t rest = size > 2 ? size - 2 : 0;
    std::string bytes(rest, '\0');
    if (!Streams::ReadExactly(source, bytes.data(), rest))
        throw KXException(ZipErrors::ShortSignature, "");
}

// 0xFFFFFFFF tells a reader to look in the ZIP64 values. A small value gets it too when it has a
// place in the ZIP64 field: a compressed size of 100 stored there is still written here as
// 0xFFFFFFFF.
void PutSize32(unsigned char* at, uint64_t value, bool inZip64Field)
{
    CUtils::PutLittleEndian32(at, inZip64Field || value >= Max32 ? Max32 : static_cast<uint32_t>(value));
}

} // namespace

void ZipCentralDirectory::SplitName(const std::wstring& name, ZipEntryRecord& entry)
{
    const size_t slash = name.rfind(L'/');
    // "a/b/c.txt" gives "a/b/" and "c.txt", "a/b/" gives "a/b/" and an empty base name, and
    // "c.txt" gives an empty folder.
    entry.folder = slash == std::wstring::npos ? std::wstring() : name.substr(0, slash + 1);
    entry.baseName = slash == std::wstring::npos ? name : name.substr(slash + 1);
    entry.nameHash = static_cast<int32_t>(CUtils::JavaHash(name.c_str()));
}

ZipEntryRecord ZipCentralDirectory::ParseHeader(
    const unsigned char* header, const std::string& nameBytes, const ZipExtraFieldBuffer& extra)
{
    ZipEntryRecord entry;
    const uint8_t host = header[5];
    entry.generalFlags = CUtils::GetLittleEndian16(header + 8);
    entry.method = CUtils::GetLittleEndian16(header + 10);
    entry.dosDateTime = static_cast<uint32_t>(CUtils::GetLittleEndian16(header + 14)) << 16 | CUtils::GetLittleEndian16(header + 12);
    entry.crc32 = CUtils::GetLittleEndian32(header + 16);
    entry.compressedSize = CUtils::GetLittleEndian32(header + 20);
    entry.uncompressedSize = CUtils::GetLittleEndian32(header + 24);
    const uint32_t externalAttributes = CUtils::GetLittleEndian32(header + 38);
    entry.localHeaderOffset = CUtils::GetLittleEndian32(header + 42);

    // Only host 0 (MS-DOS) is taken to have DOS attributes here. For other hosts the value starts
    // at 0, and a directory is recognised by the trailing slash of its name alone.
    entry.attributes = host == 0 ? static_cast<uint16_t>(externalAttributes & 0x1FF) : 0;
    if (!nameBytes.empty() && nameBytes.back() == '/')
        entry.attributes |= ZipMember::DirectoryAttribute;

    // Must come after the three 32-bit values are loaded, because those assignments would
    // overwrite what the ZIP64 field supplies.
    ApplyZip64Field(extra, entry.uncompressedSize, entry.compressedSize, entry.localHeaderOffset);

    std::string unicodeName;
    std::wstring name = ReadUnicodePathField(extra, nameBytes, unicodeName) ? CUtils::StringUTF8ToWstring(unicodeName)
                                                                            : CUtils::StringUTF8ToWstring(nameBytes);

    uint16_t flags = (entry.generalFlags & DescriptorFlag) ? ZipMember::DataDescriptorFlag : 0;
    int kind = (entry.generalFlags & EncryptedFlag) ? ZipMember::ETraditional : ZipMember::ENoEncryption;
    // The AES method is tested first, so its extra field decides the kind whatever the other
    // encryption bits say. AES-256 with a data descriptor ends up as 4 | 8 = 12 in internalFlags.
    if (entry.method == ZipMember::AesEncrypted) {
        if (!ReadAesField(extra, entry.aes))
            throw KXException(BadArchive, "AES chunk not found");
        kind = KindOfAesStrength(entry.aes.strength);
    } else if (entry.generalFlags & StrongEncryptionFlag) {
        kind = ZipMember::EStrongEncryption;
    }
    entry.internalFlags = static_cast<uint16_t>(flags | kind);

    // A member that is a directory only by its attribute gets the slash as well, so that "docs" is
    // split into folder "docs/" and an empty base name like other directories.
    if (entry.IsDirectory() && (name.empty() || name.back() != L'/'))
        name += L'/';
    SplitName(name, entry);
    return entry;
}

void ZipCentralDirectory::Read(SeekableInputStream& source, Contents& contents)
{
    // Clears earlier results first. If an exception follows, the contents hold whatever was read
    // up to that point.
    contents = Contents();
    source.Seek(0);
    const int64_t fileSize = std::max<int64_t>(source.Available(), 0);
    // A file of 100,000 bytes is read from 34,422 on; one shorter than TailSize is read from its
    // start.
    const int64_t start = std::max<int64_t>(fileSize - TailSize, 0);
    SeekExactly(source, static_cast<uint64_t>(start));
    std::string tail(static_cast<size_t>(TailSize), '\0');
    tail.resize(Streams::ReadUpTo(source, tail.data(), tail.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());

    // The end record, searched backwards from the last place it fits.
    if (tail.size() < EndRecordSize)
        throw KXException(BadArchive, "");
    size_t at = tail.size() - EndRecordSize;
    while (CUtils::GetLittleEndian32(bytes + at) != EndSignature) {
        // The test comes before the decrement because the index is unsigned and would wrap around
        // below 0.
        if (at == 0)
            throw KXException(BadArchive, "");
        --at;
    }
    const unsigned char* end = bytes + at;
    // A stated comment length beyond the end of the file is cut to the bytes present: 500 stated
    // with 20 left gives 20.
    const size_t commentLength = std::min<size_t>(CUtils::GetLittleEndian16(end + 20), tail.size() - at - EndRecordSize);
    contents.comment.assign(tail, at + EndRecordSize, commentLength);
    const uint16_t entriesOnDisk = CUtils::GetLittleEndian16(end + 8);
    const uint16_t totalEntries = CUtils::GetLittleEndian16(end + 10);

    uint64_t count = totalEntries;
    contents.size = CUtils::GetLittleEndian32(end + 12);
    contents.offset = CUtils::GetLittleEndian32(end + 16);
    // The locator stands directly before the end record, and at its offset 8 is the position of
    // the ZIP64 end record. When it is found, the ZIP64 count, size and offset replace the 32-bit
    // and 16-bit ones, even if those would have fitted.
    if (at >= Zip64LocatorSize && CUtils::GetLittleEndian32(end - Zip64LocatorSize) == Zip64LocatorSignature) {
        SeekExactly(source, CUtils::GetLittleEndian64(end - Zip64LocatorSize + 8));
        // Zero-filled and read with ReadUpTo, because the file may end before the buffer is full;
        // the flags at offset 78 are then 0.
        unsigned char record[Zip64RecordReadSize] = {};
        const size_t read = Streams::ReadUpTo(source, record, sizeof record);
        if (read < Zip64EndRecordSize || CUtils::GetLittleEndian32(record) != Zip64EndSignature)
            throw KXException(BadArchive, "");
        contents.offset = CUtils::GetLittleEndian64(record + 48);
        contents.size = CUtils::GetLittleEndian64(record + 40);
        count = CUtils::GetLittleEndian64(record + 32);
        const uint16_t versionNeeded = CUtils::GetLittleEndian16(record + 14);
        // The checks below read from the start of the directory, and without them the source must
        // already stand at the first header for the loop.
        SeekExactly(source, contents.offset);
        if (versionNeeded >= 62 && totalEntries == Max16 && entriesOnDisk == 0) {
            if (CUtils::GetLittleEndian16(record + 78) & 3) {
                // An encrypted central directory (strong encryption) cannot be read.
                ReadDecryptionHeader(source, contents.directoryEncryption);
                throw KXException(0, "Unsupported encryption algorithm");
            }
            SkipArchiveExtraData(source, contents.offset);
        }
    } else {
        SeekExactly(source, contents.offset);
    }

    // Every header has at least 46 bytes: a count or size beyond what the file can
    // hold is not trusted for the reservation.
    const uint64_t fits = std::min<uint64_t>(contents.size, static_cast<uint64_t>(fileSize)) / CentralHeaderSize + 1;
    contents.entries.reserve(static_cast<size_t>(std::min<uint64_t>(count, fits)));
    unsigned char header[CentralHeaderSize];
    std::string name;
    std::string extraBytes;
    ZipExtraFieldBuffer extra;
    // The count alone drives the loop. One that is too large fails on a missing signature or at
    // the end of the file.
    for (uint64_t index = 0; index < count; ++index) {
        ReadDirectoryBytes(source, header, sizeof header);
        if (CUtils::GetLittleEndian32(header) != CentralSignature)
            throw KXException(BadArchive, "");
        const uint16_t nameLength = CUtils::GetLittleEndian16(header + 28);
        const uint16_t extraLength = CUtils::GetLittleEndian16(header + 30);
        const uint16_t commentLength = CUtils::GetLittleEndian16(header + 32);
        name.resize(nameLength);
        ReadDirectoryBytes(source, name.data(), nameLength);
        extraBytes.resize(extraLength);
        ReadDirectoryBytes(source, extraBytes.data(), extraLength);
        extra.Assign(reinterpret_cast<const unsigned char*>(extraBytes.data()), extraBytes.size());
        // Member comments are not kept, but they must be passed over exactly for the next header
        // to line up. A short skip means the file ended.
        if (commentLength > 0 && source.Skip(commentLength) != commentLength)
            throw KXException(BadArchive, "");
        contents.entries.push_back(ParseHeader(header, name, extra));
    }
    CheckDigitalSignature(source, contents.offset + contents.size);
}

// The layout is a 2-byte IV size, the IV, a 4-byte remaining length and that many bytes. An IV of
// 16 and 100 remaining bytes return 2 + 16 + 4 + 100 = 122.
int64_t ZipCentralDirectory::ReadDecryptionHeader(InputStream& source, uint16_t& algorithm)
{
    unsigned char word[4];
    if (!Streams::ReadExactly(source, word, 2))
        throw KXException(0, "IV size read failed");
    const uint16_t ivSize = CUtils::GetLittleEndian16(word);
    std::string iv(ivSize, '\0');
    if (!Streams::ReadExactly(source, iv.data(), iv.size()) || !Streams::ReadExactly(source, word, 4))
        throw KXException(0, "Enc header remaining read failed");
    const uint32_t remaining = CUtils::GetLittleEndian32(word);
    // Checked before the buffer is allocated, since the 32-bit length comes straight from the
    // file.
    if (remaining > MaxDecryptionHeader)
        throw KXException(ZipErrors::DecryptionHeaderTooLong, "");
    std::string rest(remaining, '\0');
    if (!Streams::ReadExactly(source, rest.data(), rest.size()))
        throw KXException(0, "Rest of enc header read failed");
    // The algorithm id follows a 2-byte version. A rest too short to hold both gives 0.
    algorithm = rest.size() >= 4 ? CUtils::GetLittleEndian16(reinterpret_cast<const unsigned char*>(rest.data()) + 2) : 0;
    return 2 + static_cast<int64_t>(ivSize) + 4 + remaining;
}

bool ZipCentralDirectory::NeedsZip64(const ZipEntryRecord& entry)
{
    // A value of exactly 0xFFFFFFFF counts as too large, because in a header it is the marker for
    // ZIP64.
    return entry.compressedSize >= Max32 || entry.uncompressedSize >= Max32 || entry.localHeaderOffset >= Max32;
}

// The extra fields are built before the fixed header, which needs their total length and the
// version they call for. The entry's kind decides which encryption field is added; one that cannot
// be added throws before anything is written.
void ZipCentralDirectory::WriteHeader(OutputStream& out, const ZipEntryRecord& entry)
{
    ZipExtraFieldBuffer extra;
    const std::string name = AddUnicodePathField(extra, entry.FullName());
    uint16_t versionNeeded = 20;
    const int kind = entry.Kind();
    if (ZipMember::IsAesKind(kind)) {
        if (!AddAesField(extra, entry.aes))
            throw KXException(BadArchive, "");
    } else if (kind == ZipMember::EStrongEncryption) {
        if (!AddStrongEncryptionField(extra))
            throw KXException(BadArchive, "");
        versionNeeded = 51;
    }
    // The ZIP64 field holds the uncompressed size, then (when needed) the
    // compressed size, then (when needed) the offset; each value it holds has
    // 0xFFFFFFFF in its header field.
    size_t zip64Size = 0;
    if (NeedsZip64(entry)) {
        // The values have a fixed order, so a later one brings the earlier ones along: an offset
        // of 5 GiB gives 24 bytes even with small sizes. With a small offset and compressed size,
        // only the uncompressed size can have asked for ZIP64, which gives 8.
        zip64Size = entry.localHeaderOffset >= Max32 ? 24 : entry.compressedSize < Max32 ? 8 : 16;
        unsigned char* data = extra.AddField(Zip64FieldId, zip64Size);
        if (data == nullptr)
            throw KXException(ZipErrors::TooLongForHeader, "");
        CUtils::PutLittleEndian64(data, entry.uncompressedSize);
        if (zip64Size >= 16)
            CUtils::PutLittleEndian64(data + 8, entry.compressedSize);
        if (zip64Size >= 24)
            CUtils::PutLittleEndian64(data + 16, entry.localHeaderOffset);
        // The maximum keeps the 51 set for strong encryption.
        versionNeeded = std::max<uint16_t>(versionNeeded, 45);
    }
    // The descriptor bit as read is dropped and set again from internalFlags, which decides
    // whether the member has a descriptor now.
    uint16_t flags = WithNameFlag(entry.generalFlags & ~DescriptorFlag, name);
    if (entry.HasDataDescriptor())
        flags |= DescriptorFlag;

    // Fields not set below stay 0, among them the comment length, so no member comment follows the
    // extra fields.
    unsigned char header[CentralHeaderSize] = {};
    CUtils::PutLittleEndian32(header, CentralSignature);
    // The high byte is host 0, which ParseHeader requires before it takes the attributes written
    // at offset 38.
    CUtils::PutLittleEndian16(header + 4, 64);
    CUtils::PutLittleEndian16(header + 6, versionNeeded);
    CUtils::PutLittleEndian16(header + 8, flags);
    CUtils::PutLittleEndian16(header + 10, entry.method);
    CUtils::PutLittleEndian16(header + 12, static_cast<unsigned short>(entry.dosDateTime & 0xFFFF));
    CUtils::PutLittleEndian16(header + 14, static_cast<unsigned short>(entry.dosDateTime >> 16));
    CUtils::PutLittleEndian32(header + 16, entry.crc32);
    // The three flags repeat the choice of zip64Size, so that exactly the values stored in the
    // ZIP64 field are marked as moved.
    PutSize32(header + 20, entry.compressedSize, zip64Size >= 16);
    PutSize32(header + 24, entry.uncompressedSize, zip64Size >= 8);
    CUtils::PutLittleEndian16(header + 28, static_cast<unsigned short>(name.size()));
    CUtils::PutLittleEndian16(header + 30, static_cast<unsigned short>(extra.Total()));
    CUtils::PutLittleEndian32(header + 38, entry.attributes);
    PutSize32(header + 42, entry.localHeaderOffset, zip64Size >= 24);
    out.Write(reinterpret_cast<const char*>(header), sizeof header);
    out.Write(name.data(), name.size());
    out.Write(reinterpret_cast<const char*>(extra.GetData()), extra.Total());
}

void ZipCentralDirectory::WriteEnd(OutputStream& out, uint64_t offset, uint64_t size, uint64_t count, bool needsZip64,
    uint16_t& highestVersion, const std::string& comment)
{
    // The count has a 16-bit field, so 65,535 members are enough to need ZIP64. needsZip64 lets
    // the caller ask for it when the directory's own values are small.
    if (offset >= Max32 || size >= Max32 || count >= Max16 || needsZip64) {
        highestVersion = std::max<uint16_t>(highestVersion, 45);
        unsigned char record[Zip64EndRecordSize] = {};
        CUtils::PutLittleEndian32(record, Zip64EndSignature);
        // The record's size leaves out the signature and this size field itself: 56 - 12 = 44.
        CUtils::PutLittleEndian64(record + 4, Zip64EndRecordSize - 12);
        CUtils::PutLittleEndian16(record + 14, highestVersion);
        CUtils::PutLittleEndian64(record + 24, count);
        CUtils::PutLittleEndian64(record + 32, count);
        CUtils::PutLittleEndian64(record + 40, size);
        CUtils::PutLittleEndian64(record + 48, offset);
        out.Write(reinterpret_cast<const char*>(record), sizeof record);
        unsigned char locator[Zip64LocatorSize] = {};
        CUtils::PutLittleEndian32(locator, Zip64LocatorSignature);
        // The ZIP64 record is expected right behind the directory, so nothing may be written
        // between the last header and this call.
        CUtils::PutLittleEndian64(locator + 8, offset + size);
        CUtils::PutLittleEndian32(locator + 16, 1);
        out.Write(reinterpret_cast<const char*>(locator), sizeof locator);
    }
    // For 70,000 members both count fields hold 65,535, and Read takes the real number from the
    // ZIP64 record.
    const uint16_t entries = count >= Max16 ? Max16 : static_cast<uint16_t>(count);
    unsigned char record[EndRecordSize] = {};
    CUtils::PutLittleEndian32(record, EndSignature);
    CUtils::PutLittleEndian16(record + 8, entries);
    CUtils::PutLittleEndian16(record + 10, entries);
    PutSize32(record + 12, size, false);
    PutSize32(record + 16, offset, false);
    // The length field has 16 bits. Limiting the length once keeps the field and the bytes written
    // in agreement.
    const size_t commentLength = std::min<size_t>(comment.size(), Max16);
    CUtils::PutLittleEndian16(record + 20, static_cast<unsigned short>(commentLength));
    out.Write(reinterpret_cast<const char*>(record), sizeof record);
    out.Write(comment.data(), commentLength);
}
