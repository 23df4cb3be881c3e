#pragma once
// The central directory of an archive: finding the end record (and the ZIP64
// records), reading every central header into a member record, and writing
// central headers, the ZIP64 records and the end record.
#include <cstdint>
#include <string>
#include <vector>

#include "Zip/ZipEntryRecord.h"

class InputStream;
class OutputStream;
class SeekableInputStream;
class ZipExtraFieldBuffer;

class ZipCentralDirectory {
public:
    // The end record, the ZIP64 locator and one byte after 65,535 comment bytes.
    static constexpr int64_t TailSize = 65578;
    // The largest decryption header that is read.
    static constexpr uint32_t MaxDecryptionHeader = 4098;

    struct Contents {
        std::vector<ZipEntryRecord> entries; // in directory order
        std::string comment;
        uint64_t offset = 0;
        uint64_t size = 0;
        uint16_t directoryEncryption = 0; // algorithm of an encrypted directory
    };

    // Reads the directory of `source`. Failures are KXException: BadArchive for a
    // missing or unreachable record, ShortSignature for a short digital signature
    // (ZipErrors), and those of the member records.
    static void Read(SeekableInputStream& source, Contents& contents);

    // One member record from a 46-byte central header, its name bytes and its
    // extra fields.
    static ZipEntryRecord ParseHeader(const unsigned char* header, const std::string& name, const ZipExtraFieldBuffer& extra);

    // Reads an APPNOTE decryption header at the source's position; returns its
    // length and gives the algorithm id.
    static int64_t ReadDecryptionHeader(InputStream& source, uint16_t& algorithm);

    // Writes one central header.
    static void WriteHeader(OutputStream& out, const ZipEntryRecord& entry);
    // Writes the ZIP64 end record and locator when they are needed, then the end
    // record with the comment. `highestVersion` is raised to 45 with ZIP64.
    static void WriteEnd(OutputStream& out, uint64_t offset, uint64_t size, uint64_t count, bool needsZip64,
        uint16_t& highestVersion, const std::string& comment);

    // Whether a member needs ZIP64 values (a size or its offset at 0xFFFFFFFF or more).
    static bool NeedsZip64(const ZipEntryRecord& entry);

    // Splits a name into folder (through the last '/') and base name, with the
    // hash of the whole name.
    static void SplitName(const std::wstring& name, ZipEntryRecord& entry);
};
