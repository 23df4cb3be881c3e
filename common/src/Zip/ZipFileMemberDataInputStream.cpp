/*
 * Turns the stored bytes of one archive member into its plain content and checks that content at
 * the end. The constructor stacks reading stages on the data window, each new stage taking over
 * the one below it, and Read pulls through the topmost one while counting the bytes handed out.
 * For an AES member the salt and verifier are taken from the window before the stages go up, so
 * these see only the encrypted data and the code behind it. When the count reaches the recorded
 * size, or the source ends, the checks run and a mismatch is thrown out of Read. Reset rewinds the
 * stages for another pass.
 */
#include "Zip/ZipFileMemberDataInputStream.h"

#include <cstring>

#include "Crypto/Crc32.h"
#include "Crypto/HMAC.h"
#include "Crypto/RijndaelTransformation.h"
#include "Crypto/SecretWipe.h"
#include "Crypto/Sha1.h"
#include "Crypto/ZlibTransformation.h"
#include "Streams/HashInputStream.h"
#include "Streams/Streams.h"
#include "Streams/SuffixInputStream.h"
#include "Streams/TransformationInputStream.h"
#include "Zip/MZipDataSecurityProvider.h"
#include "Zip/ZipAesKeys.h"
#include "Zip/ZipEntryRecord.h"
#include "Zip/ZipErrors.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

using namespace ZipErrors;

ZipFileMemberDataInputStream::ZipFileMemberDataInputStream(InputStream* window, const Description& description)
    : m_window(window)
    , m_member(description)
    , m_top(window)
    , m_codeHolder(nullptr)
    , m_hmacStage(nullptr)
    , m_crcStage(nullptr)
    , m_delivered(0)
    , m_storedVerifier(0)
    , m_verified(false)
{
    if (window == nullptr)
        throw KXException(0, "Source stream is requied");
    // Owned from here on, so the window is also freed when BuildStages throws.
    m_topOwner.reset(window);
    try {
        BuildStages();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the password has
        // to be wiped here.
        WipePassword();
        throw;
    }
}

ZipFileMemberDataInputStream::~ZipFileMemberDataInputStream()
{
    WipePassword();
    m_topOwner.reset();
}

bool ZipFileMemberDataInputStream::IsAes() const
{
    return ZipMember::IsAesKind(m_member.kind);
}

void ZipFileMemberDataInputStream::BuildStages()
{
    // Kind and method are refused before a byte is read from the window or the provider is asked
    // for a password.
    if (m_member.kind != ZipMember::ENoEncryption && !IsAes())
        throw KXException(0, "Unsupported encryption algorithm");
    if (m_member.method != ZipMember::Stored && m_member.method != ZipMember::Deflated)
        throw KXException(UnsupportedCompression, "Unsupported compression algorithm");
    if (IsAes()) {
        if (m_member.aesBits != 128 && m_member.aesBits != 192 && m_member.aesBits != 256)
            throw KXException(0, "Not supported AES bits");
        ReadAesHeader();
        SetUpDecryption();
    }
    if (m_member.method == ZipMember::Deflated) {
        // The new stage wraps the raw pointer of the old top. The owner therefore lets go of that
        // pointer and then holds the new stage; reset alone would delete the stream just wrapped.
        auto* inflation = new TransformationInputStream(m_top, new ZlibTransformation(false, true));
        m_topOwner.release();
        m_topOwner.reset(inflation);
        m_top = inflation;
    }
    // Placed last, so that it hashes the bytes after decryption and inflation, which is what the
    // recorded CRC-32 covers.
    if (m_member.checkCrc) {
        m_crcStage = new HashInputStream(m_top, new Crc32());
        m_topOwner.release();
        m_topOwner.reset(m_crcStage);
        m_top = m_crcStage;
    }
}

void ZipFileMemberDataInputStream::ReadAesHeader()
{
    m_salt.assign(static_cast<size_t>(ZipAesKeys::SaltLength(m_member.aesBits)), '\0');
    ReadSaltAndVerifier(m_salt, m_storedVerifier);
}

// Goes to the window itself rather than to m_top, because these bytes are neither encrypted nor
// covered by the authentication code. A short read of either part throws.
void ZipFileMemberDataInputStream::ReadSaltAndVerifier(std::string& salt, uint16_t& verifier)
{
    unsigned char bytes[ZipAesKeys::VerifierLength];
    if (!Streams::ReadExactly(*m_window, salt.data(), salt.size())
        || !Streams::ReadExactly(*m_window, bytes, sizeof bytes))
        throw KXException(0, "Failed to read AES encryption headers");
    verifier = CUtils::GetLittleEndian16(bytes);
}

void ZipFileMemberDataInputStream::RequestPassword(bool& mayAskAgain)
{
    // The previous attempt is wiped before the provider fills the string again. Any answer other
    // than the two refused below leaves a password to be tried.
    WipePassword();
    const int answer = m_member.provider->GetPassword(m_member.memberIndex, m_password);
    if (answer == MZipDataSecurityProvider::ENoPassword) {
        WipePassword();
        throw KXException(PasswordNotSupplied, "Password not supplied");
    }
    if (answer == MZipDataSecurityProvider::EPasswordTooLong) {
        WipePassword();
        throw KXException(PasswordTooLong, "Password is too long");
    }
    mayAskAgain = answer == MZipDataSecurityProvider::EPasswordMayRetry;
}

void ZipFileMemberDataInputStream::SetUpDecryption()
{
    std::unique_ptr<ZipAesKeys> keys;
    // A password that may be asked for again is asked for at most a fixed number
    // of times, so a provider that repeats a wrong one cannot keep the reader here.
    for (int attempt = 1;; ++attempt) {
        bool mayAskAgain = false;
        RequestPassword(mayAskAgain);
        keys = std::make_unique<ZipAesKeys>(m_password, m_salt, m_member.aesBits);
        // The verifier has only 16 bits, so about one wrong password in 65536 passes this test;
        // the authentication code then fails at the end of the data.
        if (keys->Verifier() == m_storedVerifier)
            break;
        keys.reset();
        if (!mayAskAgain || attempt >= MaxPasswordAttempts) {
            WipePassword();
            throw KXException(InvalidPassword, "Invalid password");
        }
    }
    // Holds back the last CodeLength bytes, so that the stages above neither hash nor decrypt the
    // stored code. VerifyAuthenticationCode fetches them through m_codeHolder.
    auto* holder = new SuffixInputStream(m_top, ZipAesKeys::CodeLength);
    m_topOwner.release();
    m_topOwner.reset(holder);
    m_top = holder;
    m_codeHolder = holder;

    m_sha1 = std::make_unique<Sha1>();
    // Sits below the cipher, since the code is computed over the encrypted bytes.
    m_hmacStage = new HashInputStream(m_top, new HMAC(m_sha1.get(), keys->AuthenticationKey(), keys->KeyLength()));
    m_topOwner.release();
    m_topOwner.reset(m_hmacStage);
    m_top = m_hmacStage;

    auto* cipher = new TransformationInputStream(m_top,
        new RijndaelTransformation(false, RijndaelTransformation::CounterMode, keys->EncryptionKey(), keys->KeyLength()));
    m_topOwner.release();
    m_topOwner.reset(cipher);
    m_top = cipher;

    // Reported only once the verifier has matched and the stages stand; the wipe has to wait until
    // the provider has received the password.
    m_member.provider->PasswordAccepted(m_member.memberIndex, m_password);
    WipePassword();
}

int64_t ZipFileMemberDataInputStream::Read(void* buffer, size_t size)
{
    const int64_t result = m_top->Read(buffer, size);
    if (result > 0)
        m_delivered += static_cast<uint64_t>(result);
    // With a recorded size of 100, a read of 60 returns here, and the next one of 40 goes on to
    // Verify before its bytes are returned. Earlier parts are thus delivered unchecked: the data
    // counts as verified only when Read has got to the end without throwing.
    if (result != -1 && m_delivered < m_member.uncompressedSize)
        return result;
    if (!m_verified)
        Verify(result == -1);
    // Also runs after a successful check, so a later call that still yields bytes fails too.
    if (m_delivered > m_member.uncompressedSize)
        throw KXException(VerificationFailed, "Already verified and some data available");
    return result;
}

void ZipFileMemberDataInputStream::Verify(bool atEnd)
{
    // Comes before the size and CRC tests, so a member that fails several of them reports
    // AuthenticationFailed.
    if (IsAes())
        VerifyAuthenticationCode();
    // A member that ends before its recorded size is damaged, whatever its checksum.
    if (atEnd && m_delivered < m_member.uncompressedSize)
        throw KXException(VerificationFailed, "Verification failed");
    if (m_crcStage != nullptr) {
        unsigned char crc[4];
        m_crcStage->Hash().Finish(crc, sizeof crc);
        if (CUtils::GetBigEndian32(crc) != m_member.expectedCrc)
            throw KXException(VerificationFailed, "Verification failed");
    }
    m_verified = true;
}

void ZipFileMemberDataInputStream::VerifyAuthenticationCode()
{
    // The code covers every encrypted byte: take in what the stages above have not
    // asked for yet (the end of the compressed stream).
    char scratch[4096];
    int emptyReads = 0;
    for (;;) {
        // Reads the HMAC stage directly, past cipher and inflater: the remaining bytes enter the
        // hash but are not delivered. Empty reads are counted over the whole loop, which ends a
        // source that keeps returning 0.
        const int64_t result = m_hmacStage->Read(scratch, sizeof scratch);
        if (result < 0 || (result == 0 && ++emptyReads >= InputStream::MaxEmptyReads))
            break;
    }
    unsigned char code[20];
    m_hmacStage->Hash().Finish(code, sizeof code);
    const std::string held = m_codeHolder->GetSuffix();
    // SHA-1 gives 20 bytes, of which the member stores only the first CodeLength. The length is
    // tested first, so a suffix cut short fails instead of being compared in part.
    if (held.size() != ZipAesKeys::CodeLength || std::memcmp(code, held.data(), held.size()) != 0)
        throw KXException(AuthenticationFailed, "Authentication failed");
}

void ZipFileMemberDataInputStream::Close()
{
}

int64_t ZipFileMemberDataInputStream::Available()
{
    return 0;
}

void ZipFileMemberDataInputStream::Reset()
{
    // Count and flag are cleared together, so that the second pass is verified like the first.
    m_delivered = 0;
    m_verified = false;
    m_top->Reset();
    if (IsAes()) {
        // The stages stand at the start of the member data again: salt and verifier
        // come first. The keys stay those of the accepted password.
        std::string salt(m_salt.size(), '\0');
        // Read into local variables just to move the window past them; m_salt and m_storedVerifier
        // stay as they were.
        uint16_t verifier = 0;
        ReadSaltAndVerifier(salt, verifier);
    }
}

void ZipFileMemberDataInputStream::WipePassword()
{
    SecretWipe::Wipe(m_password);
}
