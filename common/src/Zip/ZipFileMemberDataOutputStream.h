#pragma once
// Writes one member's data into the archive file: the local header with name and
// extra fields, then the data through the stages (from the caller down: deflate,
// AES encryption, the HMAC over the encrypted bytes, the file), keeping the
// CRC-32 of the uncompressed bytes. Finish ends the data (and appends the AES
// authentication code).
#include <cstdint>
#include <memory>
#include <string>

#include "Crypto/Crc32.h"
#include "Streams/OutputStream.h"
#include "Zip/ZipHeaders.h"

class CountingOutputStream;
class HashOutputStream;
class MZipDataSecurityProvider;
class Sha1;

class ZipFileMemberDataOutputStream : public OutputStream {
public:
    struct Description {
        MZipDataSecurityProvider* provider = nullptr;
        int memberIndex = 0x7FFFFFFF;   // a new member
        uint16_t method = 8;            // compression method of the data
        int kind = 0;                   // encryption kind
        ZipHeaders::LocalHeader header; // its name and extra lengths are filled in
        std::string name;               // the name in UTF-8
        std::string extra;              // the extra-field block
    };

    // Writes the local header at the target's position and prepares the stages.
    // `targetBase` is the file position of the target's count 0.
    ZipFileMemberDataOutputStream(CountingOutputStream& target, int64_t targetBase, const Description& description);
    ~ZipFileMemberDataOutputStream() override;
    ZipFileMemberDataOutputStream(const ZipFileMemberDataOutputStream&) = delete;
    ZipFileMemberDataOutputStream& operator=(const ZipFileMemberDataOutputStream&) = delete;

    void Write(const char* data, size_t size) override;
    void Close() override;
    void Flush() override;

    // Ends the data: flushes the stages and, for AES, writes the code.
    void Finish();
    // The file position after the local header, name and extra fields.
    int64_t DataStart() const { return m_dataStart; }
    uint32_t Crc() const { return m_crc.Value(); }

private:
    void WriteLocalHeader();
    void RequestPassword(std::wstring& password);
    void SetUpEncryption();
    void AddStage(OutputStream* stage);

    CountingOutputStream& m_target;
    int64_t m_targetBase;
    Description m_member;
    Crc32 m_crc;
    int64_t m_dataStart;
    std::unique_ptr<Sha1> m_sha1; // under the HMAC stage: outlives it
    std::unique_ptr<OutputStream> m_topOwner;
    OutputStream* m_top;
    HashOutputStream* m_hmacStage;
};
