/*
 * Puts zip archives together in memory as plain strings. BuildZip walks the members once,
 * appending each local header with its data to the file and the matching central record to a
 * second string, which follows the last member and is closed by the end record. The little-endian
 * helpers produce every number, and they cut values to their width without complaint. Members are
 * not checked against each other or for consistency, so duplicate names and contradicting headers
 * come out as given.
 */
#include "support/ZipBuilder.h"

#include <zlib.h>

#include <stdexcept>

namespace korvex::test {

RawZipMember Member(const std::string& name, const std::string& data)
{
    RawZipMember member;
    member.name = name;
    member.data = data;
    return member;
}

RawZipMember DeflatedMember(const std::string& name, const std::string& plain)
{
    // The compressed bytes become the stored data, while the plain bytes are kept beside them
    // because BuildZip takes the CRC and the uncompressed size from those.
    RawZipMember member = Member(name, Deflate(plain));
    member.plain = plain;
    member.method = 8;
    return member;
}


std::string Le16(uint32_t value)
{
    // The braces build the string from two characters, so zero bytes are kept: 20 gives 14 00.
    // Bits above the sixteenth are dropped.
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Le32(uint32_t value)
{
    // Low half first: 0x04034b50 becomes 50 4B 03 04.
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

std::string Le64(uint64_t value)
{
    return Le32(static_cast<uint32_t>(value)) + Le32(static_cast<uint32_t>(value >> 32));
}

std::string ExtraField(uint16_t id, const std::string& data)
{
    // The size counts the data alone, without the four header bytes: 8 bytes of data make a field
    // of 12.
    return Le16(id) + Le16(static_cast<uint32_t>(data.size())) + data;
}

std::string Deflate(const std::string& data)
{
    z_stream stream{};
    // Negative window bits select raw deflate without the zlib header and checksum, the form zip
    // members hold.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // Room for the worst case, so that the single deflate call below can finish the stream.
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Released before the result is tested, so the throw does not leak the stream's state.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

uint32_t Crc32Of(const std::string& data)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string BuildZip(const std::vector<RawZipMember>& members, const std::string& comment)
{
    std::string file;
    std::string directory;
    for (const RawZipMember& member : members) {
        const std::string& plain = member.plain.empty() ? member.data : member.plain;
        const uint32_t crc = member.computeCrc ? Crc32Of(plain) : member.crc;
        // Taken before the local header is appended, so it points at the header's signature. After
        // a first member "a.txt" holding "hi", the second starts at 30 + 5 + 2 = 37.
        const uint64_t offset = file.size();
        const std::string common = Le16(member.flags) + Le16(member.method) + Le16(member.dosDateTime & 0xFFFF)
            + Le16(member.dosDateTime >> 16) + Le32(crc);
        // The local header carries the real sizes. Overrides reach only the central record, which
        // lets a test make the two disagree.
        file += Le32(0x04034b50) + Le16(20) + common + Le32(static_cast<uint32_t>(member.data.size()))
            + Le32(static_cast<uint32_t>(plain.size())) + Le16(static_cast<uint32_t>(member.name.size()))
            + Le16(static_cast<uint32_t>(member.localExtra.size())) + member.name + member.localExtra + member.data;
        // Any negative value means the real one, so 0 can be forced as a header value.
        const uint64_t compressed = member.centralCompressedSize >= 0 ? member.centralCompressedSize : member.data.size();
        const uint64_t uncompressed = member.centralUncompressedSize >= 0 ? member.centralUncompressedSize : plain.size();
        const uint64_t localOffset = member.centralOffset >= 0 ? member.centralOffset : offset;
        // The host goes into the high byte of the version field, above version 2.0: host 3 gives
        // 0x0314.
        directory += Le32(0x02014b50) + Le16(static_cast<uint32_t>(member.host) << 8 | 20) + Le16(20) + common
            + Le32(static_cast<uint32_t>(compressed)) + Le32(static_cast<uint32_t>(uncompressed))
            + Le16(static_cast<uint32_t>(member.name.size())) + Le16(static_cast<uint32_t>(member.centralExtra.size()))
            + Le16(0) + Le16(0) + Le16(0) + Le32(member.externalAttributes) + Le32(static_cast<uint32_t>(localOffset))
            + member.name + member.centralExtra;
    }
    // Must be read before the directory is appended, since the end record points at the
    // directory's first byte.
    const uint64_t directoryOffset = file.size();
    file += directory;
    file += Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(static_cast<uint32_t>(members.size()))
        + Le16(static_cast<uint32_t>(members.size())) + Le32(static_cast<uint32_t>(directory.size()))
        + Le32(static_cast<uint32_t>(directoryOffset)) + Le16(static_cast<uint32_t>(comment.size())) + comment;
    return file;
}

} // namespace korvex::test
