/*
 * Translates between the bytes of zip local headers and their structs, and reads and builds the
 * extra fields for what the fixed header cannot hold: 64-bit sizes, AES parameters and Unicode
 * names. The functions keep no state between calls and work on the header and extra-field buffer
 * passed in. A local record is written and read in the order header, name, extra fields, with the
 * member data right behind.
 */
#include "Zip/ZipHeaders.h"

#include <algorithm>
#include <cstring>

#include "Crypto/KXCrypt.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "Streams/OutputStream.h"
#include "Streams/SeekableInputStream.h"
#include "Streams/Streams.h"
#include "Zip/ZipErrors.h"
#include "Zip/ZipExtraFieldBuffer.h"

namespace ZipHeaders {

// Needs 30 readable bytes. On a wrong signature the header is left untouched.
bool ParseLocalHeader(const unsigned char* bytes, LocalHeader& header)
{
    if (CUtils::GetLittleEndian32(bytes) != LocalSignature)
        return false;
    header.versionNeeded = CUtils::GetLittleEndian16(bytes + 4);
    header.flags = CUtils::GetLittleEndian16(bytes + 6);
    header.method = CUtils::GetLittleEndian16(bytes + 8);
    // The time is stored at offset 10 and the date at 12; the date goes into the upper half. Time
    // 0x6000 and date 0x5A21 give 0x5A216000, which EncodeLocalHeader splits up again.
    header.dosDateTime = static_cast<uint32_t>(CUtils::GetLittleEndian16(bytes + 12)) << 16
        | CUtils::GetLittleEndian16(bytes + 10);
    header.crc32 = CUtils::GetLittleEndian32(bytes + 14);
    header.compressedSize = CUtils::GetLittleEndian32(bytes + 18);
    header.uncompressedSize = CUtils::GetLittleEndian32(bytes + 22);
    header.nameLength = CUtils::GetLittleEndian16(bytes + 26);
    header.extraLength = CUtils::GetLittleEndian16(bytes + 28);
    return true;
}

void EncodeLocalHeader(const LocalHeader& header, unsigned char* bytes)
{
    CUtils::PutLittleEndian32(bytes, LocalSignature);
    CUtils::PutLittleEndian16(bytes + 4, header.versionNeeded);
    CUtils::PutLittleEndian16(bytes + 6, header.flags);
    CUtils::PutLittleEndian16(bytes + 8, header.method);
    CUtils::PutLittleEndian16(bytes + 10, static_cast<unsigned short>(header.dosDateTime & 0xFFFF));
    CUtils::PutLittleEndian16(bytes + 12, static_cast<unsigned short>(header.dosDateTime >> 16));
    CUtils::PutLittleEndian32(bytes + 14, header.crc32);
    CUtils::PutLittleEndian32(bytes + 18, header.compressedSize);
    CUtils::PutLittleEndian32(bytes + 22, header.uncompressedSize);
    CUtils::PutLittleEndian16(bytes + 26, header.nameLength);
    CUtils::PutLittleEndian16(bytes + 28, header.extraLength);
}

bool SeekTo(SeekableInputStream& source, uint64_t position)
{
    // A position from a damaged archive may exceed the signed range; it is refused before the cast
    // could make it negative.
    return position <= static_cast<uint64_t>(INT64_MAX)
        && source.Seek(static_cast<int64_t>(position)) == static_cast<int64_t>(position);
}

// On success the source stands at the first byte of the member data. The results tell how far the
// reading got; after Truncated the header is already filled in, but the extra fields are not.
LocalRecordRead ReadLocalRecord(SeekableInputStream& source, uint64_t offset, LocalHeader& header, ZipExtraFieldBuffer& extra)
{
    if (!SeekTo(source, offset))
        return LocalRecordRead::Unreachable;
    unsigned char bytes[LocalHeaderSize];
    // A source too short for the fixed part also counts as having no signature.
    if (!Streams::ReadExactly(source, bytes, sizeof bytes) || !ParseLocalHeader(bytes, header))
        return LocalRecordRead::NoSignature;
    std::string extraBytes(header.extraLength, '\0');
    if (source.Skip(header.nameLength) != header.nameLength
        || !Streams::ReadExactly(source, extraBytes.data(), extraBytes.size()))
        return LocalRecordRead::Truncated;
    extra.Assign(reinterpret_cast<const unsigned char*>(extraBytes.data()), extraBytes.size());
    return LocalRecordRead::Read;
}

uint16_t WithNameFlag(uint16_t flags, std::string_view utf8Name)
{
    // A byte of 0x80 or above, such as 0xC3, means the name is not plain ASCII. The flag is
    // cleared as well as set, so one left over from an earlier name does not survive; an empty
    // name counts as ASCII.
    const bool ascii = std::all_of(utf8Name.begin(), utf8Name.end(), [](char byte) { return (byte & 0x80) == 0; });
    return ascii ? static_cast<uint16_t>(flags & ~Utf8NameFlag) : static_cast<uint16_t>(flags | Utf8NameFlag);
}

// The header is a copy, so flags and lengths set here do not reach the caller. Name and extra
// fields must each stay within 65535 bytes, the most their 16-bit lengths can tell.
void WriteLocalRecord(OutputStream& out, LocalHeader header, std::string_view name, std::string_view extra)
{
    header.flags = WithNameFlag(header.flags, name);
    header.nameLength = static_cast<uint16_t>(name.size());
    header.extraLength = static_cast<uint16_t>(extra.size());
    unsigned char bytes[LocalHeaderSize];
    EncodeLocalHeader(header, bytes);
    out.Write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    out.Write(name.data(), name.size());
    out.Write(extra.data(), extra.size());
}

void SetLocalSizes(LocalHeader& header, ZipExtraFieldBuffer& extra, uint32_t crc32, uint64_t compressedSize,
    uint64_t uncompressedSize)
{
    header.crc32 = crc32;
    // 0xFFFFFFFF marks a size that is found in the zip64 field, so a size of exactly that value
    // has to move there too.
    header.compressedSize = compressedSize >= Max32 ? Max32 : static_cast<uint32_t>(compressedSize);
    header.uncompressedSize = uncompressedSize >= Max32 ? Max32 : static_cast<uint32_t>(uncompressedSize);
    if (compressedSize < Max32 && uncompressedSize < Max32)
        return;
    const long existing = extra.FindField(Zip64FieldId);
    if (existing >= 0)
        extra.RemoveField(existing);
    // Both sizes are stored even if only one is too large. For 100 compressed and 5000000000
    // uncompressed bytes the header holds 100 and 0xFFFFFFFF, and the field holds both values,
    // uncompressed first.
    unsigned char* data = extra.AddField(Zip64FieldId, 16);
    if (data == nullptr)
        throw KXException(ZipErrors::TooLongForHeader, "");
    CUtils::PutLittleEndian64(data, uncompressedSize);
    CUtils::PutLittleEndian64(data + 8, compressedSize);
    // Zip64 needs version 4.5 of the format, written as 45; a higher requirement is kept.
    header.versionNeeded = std::max<uint16_t>(header.versionNeeded, 45);
}

bool ReadAesField(const ZipExtraFieldBuffer& extra, ZipAesField& field)
{
    const long offset = extra.FindField(AesFieldId);
    // A field too short for its fixed layout is treated as absent, which keeps the reads below
    // inside it.
    if (offset < 0 || extra.FieldSize(offset) < AesFieldSize)
        return false;
    const unsigned char* data = extra.FieldData(offset);
    field.vendorVersion = CUtils::GetLittleEndian16(data);
    field.strength = data[4];
    field.method = CUtils::GetLittleEndian16(data + 5);
    return true;
}

bool AddAesField(ZipExtraFieldBuffer& extra, const ZipAesField& field)
{
    // An old field is removed first, so that a lookup cannot find outdated values. When there is
    // no room for the new one, the old one is already gone.
    const long existing = extra.FindField(AesFieldId);
    if (existing >= 0)
        extra.RemoveField(existing);
    unsigned char* data = extra.AddField(AesFieldId, AesFieldSize);
    if (data == nullptr)
        return false;
    CUtils::PutLittleEndian16(data, field.vendorVersion);
    data[2] = 'A';
    data[3] = 'E';
    data[4] = field.strength;
    CUtils::PutLittleEndian16(data + 5, field.method);
    return true;
}

bool AddStrongEncryptionField(ZipExtraFieldBuffer& extra)
{
    unsigned char* data = extra.AddField(StrongEncryptionFieldId, 12);
    if (data == nullptr)
        return false;
    CUtils::PutLittleEndian16(data, 2);          // format
    CUtils::PutLittleEndian16(data + 2, 0x6610); // algorithm
    CUtils::PutLittleEndian16(data + 4, 256);    // bit length
    CUtils::PutLittleEndian16(data + 6, 1);      // flags; 4 zero bytes follow
    return true;
}

std::string AddUnicodePathField(ZipExtraFieldBuffer& extra, const std::wstring& name)
{
    std::string utf8 = CUtils::WstringToStringUTF8(name);
    // The header gives the name length 16 bits, so a longer name is refused before the extra
    // fields are changed.
    if (utf8.size() > Max16)
        throw KXException(ZipErrors::TooLongForHeader, "");
    const long existing = extra.FindField(UnicodePathFieldId);
    if (existing >= 0)
        extra.RemoveField(existing);
    // The UTF-8 form is longer only if the name has a character outside ASCII: three plain letters
    // give 3 bytes and need no field, while one umlaut among them gives 4.
    if (utf8.size() > name.size()) {
        unsigned char* data = extra.AddField(UnicodePathFieldId, 5 + utf8.size());
        if (data == nullptr)
            throw KXException(ZipErrors::TooLongForHeader, "");
        data[0] = 1;
        // Ties the field to the header name, here the same UTF-8 bytes that are returned for the
        // header.
        CUtils::PutLittleEndian32(data + 1, KXCrypt::Crc32(utf8));
        std::memcpy(data + 5, utf8.data(), utf8.size());
    }
    return utf8;
}

bool ReadUnicodePathField(const ZipExtraFieldBuffer& extra, const std::string& headerName, std::string& name)
{
    const long offset = extra.FindField(UnicodePathFieldId);
    if (offset < 0 || extra.FieldSize(offset) < 5)
        return false;
    const unsigned char* data = extra.FieldData(offset);
    // The field counts only for the header name it was made for. If the name was changed without
    // it, the checksum differs, and `name` stays as the caller passed it.
    if (data[0] != 1 || CUtils::GetLittleEndian32(data + 1) != KXCrypt::Crc32(headerName))
        return false;
    name.assign(reinterpret_cast<const char*>(data + 5), extra.FieldSize(offset) - 5);
    return true;
}

// Replaces only the values that are 0xFFFFFFFF, the others being already complete. Without a zip64
// field nothing changes.
void ApplyZip64Field(const ZipExtraFieldBuffer& extra, uint64_t& uncompressedSize, uint64_t& compressedSize,
    uint64_t& localHeaderOffset)
{
    const long offset = extra.FindField(Zip64FieldId);
    if (offset < 0)
        return;
    uint64_t* values[3] = {&uncompressedSize, &compressedSize, &localHeaderOffset};
    size_t needed = 0;
    for (uint64_t* value : values)
        if (*value == Max32)
            ++needed;
    const size_t size = extra.FieldSize(offset);
    const unsigned char* data = extra.FieldData(offset);
    // The format stores only the values whose header field is 0xFFFFFFFF, in this
    // order, optionally followed by a 4-byte disk number.
    const bool inOrder = size == 8 * needed || size == 8 * needed + 4;
    size_t position = 0;
    for (size_t index = 0; index < 3; ++index) {
        if (*values[index] != Max32)
            continue;
        // If only the offset is missing, an 8-byte field holds it at 0, but a 24-byte field with
        // all three values holds it at 16. The 16-byte field of SetLocalSizes with one large size
        // is also read by fixed places.
        const size_t at = inOrder ? position : 8 * index;
        // A value that would lie beyond the end of the field keeps its 0xFFFFFFFF.
        if (at + 8 <= size)
            *values[index] = CUtils::GetLittleEndian64(data + at);
        position += 8;
    }
}

int KindOfAesStrength(uint8_t strength)
{
    switch (strength) {
    case 1:
        return ZipMember::EAes128;
    case 2:
        return ZipMember::EAes192;
    case 3:
        return ZipMember::EAes256;
    // An unknown strength gives the same result as no encryption, so a caller who must tell them
    // apart has to look at the strength itself.
    default:
        return ZipMember::ENoEncryption;
    }
}

int BitsOfAesStrength(uint8_t strength)
{
    switch (strength) {
    case 1:
        return 128;
    case 2:
        return 192;
    case 3:
        return 256;
    default:
        // An unknown strength is returned as it stands, so 7 gives 7.
        return strength;
    }
}

} // namespace ZipHeaders
