#pragma once
// Record layouts of the zip format (all numbers little-endian) and the extra
// fields that the archive reads and writes: ZIP64 sizes (0x0001), the Info-ZIP
// Unicode Path (0x7075), WinZip AES (0x9901) and the strong-encryption header
// (0x0017).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Zip/ZipEntryRecord.h"

class OutputStream;
class SeekableInputStream;
class ZipExtraFieldBuffer;

namespace ZipHeaders {

inline constexpr uint32_t LocalSignature = 0x04034b50;
inline constexpr uint32_t CentralSignature = 0x02014b50;
inline constexpr uint32_t EndSignature = 0x06054b50;
inline constexpr uint32_t Zip64EndSignature = 0x06064b50;
inline constexpr uint32_t Zip64LocatorSignature = 0x07064b50;
inline constexpr uint32_t DescriptorSignature = 0x08074b50;
inline constexpr uint32_t DigitalSignatureSignature = 0x05054b50;
inline constexpr uint32_t ArchiveExtraDataSignature = 0x08064b50;

inline constexpr size_t LocalHeaderSize = 30;
inline constexpr size_t CentralHeaderSize = 46;
inline constexpr size_t EndRecordSize = 22;
inline constexpr size_t Zip64EndRecordSize = 56;
inline constexpr size_t Zip64LocatorSize = 20;

inline constexpr uint16_t Zip64FieldId = 0x0001;
inline constexpr uint16_t StrongEncryptionFieldId = 0x0017;
inline constexpr uint16_t UnicodePathFieldId = 0x7075;
inline constexpr uint16_t AesFieldId = 0x9901;
inline constexpr size_t AesFieldSize = 7;

// The 32-bit and 16-bit "see the ZIP64 record" values.
inline constexpr uint32_t Max32 = 0xFFFFFFFFu;
inline constexpr uint16_t Max16 = 0xFFFFu;

// General-purpose flags.
inline constexpr uint16_t EncryptedFlag = 0x0001;
inline constexpr uint16_t DescriptorFlag = 0x0008;
inline constexpr uint16_t StrongEncryptionFlag = 0x0040;
inline constexpr uint16_t Utf8NameFlag = 0x0800;

struct LocalHeader {
    uint16_t versionNeeded = 20;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t dosDateTime = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
};

// Reads a 30-byte local header; false when its signature is not the local one.
bool ParseLocalHeader(const unsigned char* bytes, LocalHeader& header);
void EncodeLocalHeader(const LocalHeader& header, unsigned char* bytes);

// Moves the source to `position`; false when it does not land there.
bool SeekTo(SeekableInputStream& source, uint64_t position);

// The local header record at `offset`: its header and its extra fields (the name
// is skipped). Unreachable: the source does not reach the offset; NoSignature: no
// whole header with the local signature stands there; Truncated: the source ends
// within the name or the extra fields.
enum class LocalRecordRead { Read, Unreachable, NoSignature, Truncated };
LocalRecordRead ReadLocalRecord(SeekableInputStream& source, uint64_t offset, LocalHeader& header, ZipExtraFieldBuffer& extra);
// Writes a local header record: the header with the lengths of `name` and `extra`
// and the name flag (WithNameFlag), the name, then the extra fields.
void WriteLocalRecord(OutputStream& out, LocalHeader header, std::string_view name, std::string_view extra);
// Puts a member's CRC-32 and sizes into a local header that is written after its
// data is known. Sizes of 32 bits or more are 0xFFFFFFFF in the header and stand
// in a ZIP64 field (uncompressed size, then compressed size) that replaces one
// that is there; the version needed is then at least 45. A field that does not
// fit throws KXException(ZipErrors::TooLongForHeader).
void SetLocalSizes(LocalHeader& header, ZipExtraFieldBuffer& extra, uint32_t crc32, uint64_t compressedSize,
    uint64_t uncompressedSize);

// The AES field of a block; false when there is none or it is too short.
bool ReadAesField(const ZipExtraFieldBuffer& extra, ZipAesField& field);
// Adds an AES field (replacing one that is there); false when it does not fit.
bool AddAesField(ZipExtraFieldBuffer& extra, const ZipAesField& field);
// Adds the strong-encryption header field; false when it does not fit.
bool AddStrongEncryptionField(ZipExtraFieldBuffer& extra);

// General-purpose flags with bit 11 (the name is UTF-8) set for a name that is not
// plain ASCII and cleared for one that is. Every header names its member in UTF-8;
// Info-ZIP's unzip refuses an archive whose members have data descriptors and
// non-ASCII names without this bit ("overlapped components").
uint16_t WithNameFlag(uint16_t flags, std::string_view utf8Name);

// The name as UTF-8, which every header carries as its name. A name that is not
// plain ASCII also gets a Unicode Path field (replacing one that is there). A name
// longer than 65,535 bytes, or a field that does not fit, throws
// KXException(ZipErrors::TooLongForHeader).
std::string AddUnicodePathField(ZipExtraFieldBuffer& extra, const std::wstring& name);
// The name of a Unicode Path field of version 1 whose checksum matches the
// header's name bytes; false when there is no such field.
bool ReadUnicodePathField(const ZipExtraFieldBuffer& extra, const std::string& headerName, std::string& name);

// Replaces each of the three values whose header field was 0xFFFFFFFF by the
// value from the ZIP64 field. The values present are read in the format's order;
// a field whose size does not fit that reading is read with every value at its
// fixed place (uncompressed size at 0, compressed size at 8, offset at 16).
void ApplyZip64Field(const ZipExtraFieldBuffer& extra, uint64_t& uncompressedSize, uint64_t& compressedSize,
    uint64_t& localHeaderOffset);

// Encryption kind of an AES strength byte (1, 2, 3), else 0; and the key bits of
// a strength (any other byte is passed through as a bit count).
int KindOfAesStrength(uint8_t strength);
int BitsOfAesStrength(uint8_t strength);

} // namespace ZipHeaders
