#pragma once
// Builds zip archives byte by byte for tests that need headers no ordinary writer
// makes: chosen sizes, flags, extra fields, names, duplicates and damage.
#include <cstdint>
#include <string>
#include <vector>

namespace korvex::test {

struct RawZipMember {
    std::string name;
    std::string data;              // the member data as stored in the file
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    bool computeCrc = true;        // crc := CRC-32 of `plain` (or of `data` when plain is empty)
    std::string plain;             // the uncompressed bytes, when they differ from `data`
    uint32_t dosDateTime = 0x506263C7; // 2 March 2020 12:30:14
    uint8_t host = 0;
    uint32_t externalAttributes = 0x20;
    std::string localExtra;
    std::string centralExtra;
    // Header values; the real ones when left at their defaults.
    int64_t centralCompressedSize = -1;
    int64_t centralUncompressedSize = -1;
    int64_t centralOffset = -1;
};

// A stored member with the data and every other field at its default.
RawZipMember Member(const std::string& name, const std::string& data);
// A deflated member of the plain bytes, every other field at its default.
RawZipMember DeflatedMember(const std::string& name, const std::string& plain);

// Little-endian numbers.
std::string Le16(uint32_t value);
std::string Le32(uint32_t value);
std::string Le64(uint64_t value);
// An extra field with its header.
std::string ExtraField(uint16_t id, const std::string& data);
// Raw deflate of `data`.
std::string Deflate(const std::string& data);
uint32_t Crc32Of(const std::string& data);

// Local headers and data, then the central directory and the end record.
std::string BuildZip(const std::vector<RawZipMember>& members, const std::string& comment = "");

} // namespace korvex::test
