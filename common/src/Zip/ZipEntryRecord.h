#pragma once
// One member of a zip archive as the archive object keeps it, and a member added
// from memory that waits for the next save with its compressed bytes.
#include <cstdint>
#include <memory>
#include <string>

namespace ZipMember {

// Member indexes: bit 30 selects the pending list, the low 30 bits give the
// position in the list; NoMember stands for none, NewMember for a member that is
// being written.
inline constexpr int PendingBit = 0x40000000;
inline constexpr int PositionMask = 0x3FFFFFFF;
inline constexpr int NoMember = -1;
inline constexpr int NewMember = 0x7FFFFFFF;

// DOS attributes.
inline constexpr uint16_t DirectoryAttribute = 0x10;
inline constexpr uint16_t ArchiveAttribute = 0x20;
// Added to the attributes that the iterator delivers for an encrypted member.
inline constexpr uint32_t EncryptedAttribute = 0x4000;

// Internal flags: bits 0 to 2 the encryption kind, bit 3 a data descriptor.
inline constexpr uint16_t KindMask = 0x7;
inline constexpr uint16_t DataDescriptorFlag = 0x8;

// Encryption kinds.
enum EncryptionKind {
    ENoEncryption = 0,
    ETraditional = 1,
    EAes128 = 2,
    EAes192 = 3,
    EAes256 = 4,
    EStrongEncryption = 5,
    ENotAsked = 6,
};

inline bool IsAesKind(int kind)
{
    return kind >= EAes128 && kind <= EAes256;
}

// Compression methods.
inline constexpr uint16_t Stored = 0;
inline constexpr uint16_t Deflated = 8;
inline constexpr uint16_t AesEncrypted = 99;

} // namespace ZipMember

// What the WinZip AES extra field (0x9901) of a member says.
struct ZipAesField {
    uint16_t vendorVersion = 0; // 1 (AE-1) or 2 (AE-2)
    uint8_t strength = 0;       // 1 = 128, 2 = 192, 3 = 256 bits
    uint16_t method = 0;        // compression method of the data before encryption
};

struct ZipEntryRecord {
    std::wstring folder;   // up to and including the last '/', empty at the top
    int32_t nameHash = 0;  // Java hash of folder + base name
    std::wstring baseName; // after the last '/', empty for a directory entry
    uint32_t crc32 = 0;
    uint64_t localHeaderOffset = 0;
    uint32_t dosDateTime = 0; // DOS date << 16 | DOS time
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint16_t attributes = 0;    // DOS attributes
    uint16_t internalFlags = 0; // encryption kind and data-descriptor bit

    // Kept as read, so that a rewrite copies the member as it is.
    uint16_t method = ZipMember::Deflated;
    uint16_t generalFlags = 0;
    ZipAesField aes;

    int Kind() const { return internalFlags & ZipMember::KindMask; }
    bool HasDataDescriptor() const { return (internalFlags & ZipMember::DataDescriptorFlag) != 0; }
    bool IsDirectory() const { return (attributes & ZipMember::DirectoryAttribute) != 0; }
    std::wstring FullName() const { return folder + baseName; }
};

struct PendingCompression;

struct PendingZipEntry : ZipEntryRecord {
    std::string compressed; // the member's compressed bytes
    // Set while the member is being compressed on another thread, where its bytes,
    // sizes, CRC-32 and method arrive (the archive takes them over when it settles).
    std::shared_ptr<PendingCompression> compressing;
};
