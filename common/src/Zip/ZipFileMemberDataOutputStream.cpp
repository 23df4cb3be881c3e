/*
 * Writes the body of one new archive member through a chain of stages built from the file upwards.
 * The constructor already writes the local header, and for AES the salt and verifier too, so the
 * data start is fixed before the first Write. Write sends bytes down the chain and feeds the same
 * plain bytes to the CRC. Finish must follow the last Write, because neither Close nor the
 * destructor appends the AES code.
 */
#include "Zip/ZipFileMemberDataOutputStream.h"

#include "Crypto/HMAC.h"
#include "Crypto/RijndaelTransformation.h"
#include "Crypto/SecretWipe.h"
#include "Crypto/Sha1.h"
#include "Crypto/ZlibTransformation.h"
#include "Streams/CountingOutputStream.h"
#include "Streams/HashFeed.h"
#include "Streams/HashOutputStream.h"
#include "Streams/TransformationOutputStream.h"
#include "Zip/MZipDataSecurityProvider.h"
#include "Zip/ZipAesKeys.h"
#include "Zip/ZipEntryRecord.h"
#include "Zip/ZipErrors.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

// New AES members always use 256-bit keys.
constexpr int NewAesBits = 256;

} // namespace

ZipFileMemberDataOutputStream::ZipFileMemberDataOutputStream(
    CountingOutputStream& target, int64_t targetBase, const Description& description)
    : m_target(target)
    , m_targetBase(targetBase)
    , m_member(description)
    , m_dataStart(0)
    , m_top(&target)
    , m_hmacStage(nullptr)
{
    const int kind = m_member.kind;
    if (ZipMember::IsAesKind(kind)) {
        SetUpEncryption();
    } else if (kind == ZipMember::ENoEncryption) {
        WriteLocalHeader();
    } else {
        throw KXException(0, "Unsupported encryption");
    }
    if (m_member.method == ZipMember::Deflated) {
        auto* compression = new ZlibTransformation(true, true);
        // Passed by reference, the target is only borrowed; passed by pointer, the stage below is
        // taken over by the new one.
        AddStage(m_top == &m_target ? new TransformationOutputStream(m_target, compression)
                                    : new TransformationOutputStream(m_top, compression));
    }
    else if (m_member.method != ZipMember::Stored)
        throw KXException(0, "Not supported compression");
}

ZipFileMemberDataOutputStream::~ZipFileMemberDataOutputStream()
{
    m_topOwner.reset();
}

void ZipFileMemberDataOutputStream::AddStage(OutputStream* stage)
{
    // Each stage owns the one below it; the lowest borrows the target.
    m_topOwner.release();
    m_topOwner.reset(stage);
    m_top = stage;
}

void ZipFileMemberDataOutputStream::WriteLocalHeader()
{
    ZipHeaders::WriteLocalRecord(m_target, m_member.header, m_member.name, m_member.extra);
    // With a base of 1000 and 45 bytes counted so far (30 of header, 15 of name), the data starts
    // at 1045. Salt and verifier are written after this point, so they count as member data.
    m_dataStart = m_targetBase + m_target.GetCount();
}

void ZipFileMemberDataOutputStream::RequestPassword(std::wstring& password)
{
    const int answer = m_member.provider->GetPassword(m_member.memberIndex, password);
    if (answer == MZipDataSecurityProvider::ENoPassword)
        throw KXException(ZipErrors::PasswordNotSupplied, "Password not supplied");
    if (answer == MZipDataSecurityProvider::EPasswordTooLong)
        throw KXException(ZipErrors::PasswordTooLong, "Password is too long");
}

void ZipFileMemberDataOutputStream::SetUpEncryption()
{
    std::string salt(static_cast<size_t>(ZipAesKeys::SaltLength(NewAesBits)), '\0');
    m_member.provider->FillSalt(salt);
    std::wstring password;
    std::unique_ptr<ZipAesKeys> keys;
    try {
        // Password and keys are obtained before anything is written, so a refusal leaves the
        // target untouched. The local password is wiped on both ways out.
        RequestPassword(password);
        keys = std::make_unique<ZipAesKeys>(password, salt, NewAesBits);
    } catch (...) {
        SecretWipe::Wipe(password);
        throw;
    }
    SecretWipe::Wipe(password);

    WriteLocalHeader();
    // Written straight to the target, below the stages, so they stay readable and outside the
    // authentication code. The reading side expects this order: salt, verifier, data.
    m_target.Write(salt.data(), salt.size());
    unsigned char verifier[ZipAesKeys::VerifierLength];
    CUtils::PutLittleEndian16(verifier, keys->Verifier());
    m_target.Write(reinterpret_cast<const char*>(verifier), sizeof verifier);

    m_sha1 = std::make_unique<Sha1>();
    // Added before the cipher and so lying under it, which makes it hash the encrypted bytes.
    m_hmacStage = new HashOutputStream(m_target, new HMAC(m_sha1.get(), keys->AuthenticationKey(), keys->KeyLength()));
    AddStage(m_hmacStage);
    AddStage(new TransformationOutputStream(m_top,
        new RijndaelTransformation(true, RijndaelTransformation::CounterMode, keys->EncryptionKey(), keys->KeyLength())));
}

void ZipFileMemberDataOutputStream::Write(const char* data, size_t size)
{
    m_top->Write(data, size);
    FeedHash(m_crc, data, size);
}

void ZipFileMemberDataOutputStream::Close()
{
}

// Not passed on: Finish uses the Flush of the stages to end the data.
void ZipFileMemberDataOutputStream::Flush()
{
}

void ZipFileMemberDataOutputStream::Finish()
{
    // Has to come before the hash is finished, since bytes the stages still hold belong under the
    // code. A stored, unencrypted member has no stage to flush.
    if (m_top != &m_target)
        m_top->Flush();
    if (m_hmacStage != nullptr) {
        unsigned char code[20];
        m_hmacStage->Hash().Finish(code, sizeof code);
        // Goes around the stages, so the code is neither encrypted nor hashed; only the first
        // CodeLength of its 20 bytes are stored.
        m_target.Write(reinterpret_cast<const char*>(code), ZipAesKeys::CodeLength);
    }
}
