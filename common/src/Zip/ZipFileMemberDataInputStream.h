#pragma once
// The uncompressed bytes of one archive member. Stages, source side first: the
// member's data window, AES decryption with its authentication code, inflation,
// and the CRC-32 check. At the end of the member the authentication code, the
// size and the CRC-32 (when it is not 0) are verified.
#include <cstdint>
#include <memory>
#include <string>

#include "Streams/InputStream.h"

class HashInputStream;
class MZipDataSecurityProvider;
class Sha1;
class SuffixInputStream;

class ZipFileMemberDataInputStream : public InputStream {
public:
    // A password that may be asked for again is asked for at most this often.
    static constexpr int MaxPasswordAttempts = 8;

    struct Description {
        MZipDataSecurityProvider* provider = nullptr;
        int memberIndex = -1;
        uint64_t compressedSize = 0;
        uint64_t uncompressedSize = 0;
        uint16_t method = 0; // compression method of the data before encryption
        int kind = 0;        // encryption kind
        int aesBits = 0;     // key bits of an AES member
        bool checkCrc = false;
        uint32_t expectedCrc = 0;
    };

    // Takes the data window (null: "Source stream is requied") and builds the stages.
    ZipFileMemberDataInputStream(InputStream* window, const Description& description);
    ~ZipFileMemberDataInputStream() override;
    ZipFileMemberDataInputStream(const ZipFileMemberDataInputStream&) = delete;
    ZipFileMemberDataInputStream& operator=(const ZipFileMemberDataInputStream&) = delete;

    int64_t Read(void* buffer, size_t size) override;
    void Close() override;
    int64_t Available() override;
    void Reset() override;

private:
    bool IsAes() const;
    void BuildStages();
    void ReadAesHeader();
    // Reads salt.size() bytes of salt and the password verifier from the window.
    void ReadSaltAndVerifier(std::string& salt, uint16_t& verifier);
    // Asks the provider; `mayAskAgain` tells whether a wrong one may be followed
    // by another.
    void RequestPassword(bool& mayAskAgain);
    void SetUpDecryption();
    void Verify(bool atEnd);
    void VerifyAuthenticationCode();
    void WipePassword();

    InputStream* m_window;
    Description m_member;
    std::unique_ptr<Sha1> m_sha1; // under the HMAC stage: outlives it
    std::unique_ptr<InputStream> m_topOwner;
    InputStream* m_top;
    SuffixInputStream* m_codeHolder;
    HashInputStream* m_hmacStage;
    HashInputStream* m_crcStage;
    uint64_t m_delivered;
    std::string m_salt;
    uint16_t m_storedVerifier;
    bool m_verified;
    std::wstring m_password;
};
