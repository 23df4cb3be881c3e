#include "Platform/CertificateStore.h"

#include <mbedtls/oid.h>
#include <mbedtls/pem.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crl.h>
#include <mbedtls/x509_crt.h>

#include <algorithm>
#include <chrono>
#include <ostream>

#include "Platform/CertificateNames.h"
#include "Platform/FileReads.h"
#include "Platform/SystemClock.h"
#include "Platform/TrustAnchors.h"
#include "Text/AsciiCase.h"

namespace fs = std::filesystem;

namespace Platform {

namespace {

constexpr const char* KeyFileExtension = ".key";

// An mbed TLS object with its init and free calls.
template <typename T, void (*Init)(T*), void (*Free)(T*)>
struct Owned {
    T value;
    Owned() { Init(&value); }
    ~Owned() { Free(&value); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

using CertificateList = Owned<mbedtls_x509_crt, mbedtls_x509_crt_init, mbedtls_x509_crt_free>;
using PrivateKey = Owned<mbedtls_pk_context, mbedtls_pk_init, mbedtls_pk_free>;
using RevocationLists = Owned<mbedtls_x509_crl, mbedtls_x509_crl_init, mbedtls_x509_crl_free>;

// One "-----BEGIN label-----" ... "-----END label-----" block, whole.
struct PemBlock {
    std::string label;
    std::string text;
};

// Labels are short words ("CERTIFICATE", "EC PRIVATE KEY"); a longer text after
// "-----BEGIN " is no label.
constexpr size_t LongestPemLabel = 64;

// The blocks of PEM text. Blocks do not nest: a block runs from its header to the
// next footer, which must carry the same label. One pass over the bytes.
std::vector<PemBlock> PemBlocks(const std::string& bytes)
{
    static const std::string header = "-----BEGIN ";
    static const std::string footer = "-----END ";
    static const std::string dashes = "-----";
    std::vector<PemBlock> blocks;
    size_t at = bytes.find(header);
    size_t footerAt = bytes.find(footer);
    while (at != std::string::npos && footerAt != std::string::npos) {
        const size_t labelStart = at + header.size();
        const size_t labelEnd = bytes.find(dashes, labelStart);
        if (labelEnd == std::string::npos)
            break;
        if (footerAt < labelEnd && (footerAt = bytes.find(footer, labelEnd)) == std::string::npos)
            break;
        const std::string label = bytes.substr(labelStart, labelEnd - labelStart);
        const size_t footerLabel = footerAt + footer.size();
        if (label.size() > LongestPemLabel || bytes.compare(footerLabel, label.size(), label) != 0
            || bytes.compare(footerLabel + label.size(), dashes.size(), dashes) != 0) {
            at = bytes.find(header, labelStart);
            continue;
        }
        const size_t blockEnd = footerLabel + label.size() + dashes.size();
        blocks.push_back({label, bytes.substr(at, blockEnd - at)});
        at = bytes.find(header, blockEnd);
    }
    return blocks;
}

// mbed TLS reads PEM text only with its terminating zero counted.
const unsigned char* PemInput(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.c_str());
}

std::vector<std::unique_ptr<CertificateList>> ReadCertificates(const std::vector<PemBlock>& blocks)
{
    std::vector<std::unique_ptr<CertificateList>> certificates;
    for (const PemBlock& block : blocks) {
        if (block.label != "CERTIFICATE")
            continue;
        auto certificate = std::make_unique<CertificateList>();
        if (mbedtls_x509_crt_parse(&certificate->value, PemInput(block.text), block.text.size() + 1) == 0)
            certificates.push_back(std::move(certificate));
    }
    return certificates;
}

// A private key that could be read, with its public key (SubjectPublicKeyInfo) to
// find its certificate by before the costly check of the pair.
struct ReadableKey {
    std::unique_ptr<PrivateKey> key;
    std::string publicKey;
};

// The private keys of a file: those that could be read, and how many are
// encrypted (they cannot be read without their password).
struct FileKeys {
    std::vector<ReadableKey> readable;
    size_t encrypted = 0;
};

// A file with more key blocks than this is no ordinary store file: the rest are
// not read, which bounds the work one file can cause.
constexpr size_t MostKeysPerFile = 16;

bool IsKeyLabel(const std::string& label)
{
    return label == "PRIVATE KEY" || label == "RSA PRIVATE KEY" || label == "EC PRIVATE KEY"
        || label == "ENCRYPTED PRIVATE KEY";
}

// The public key in the writer's one encoding, whatever encoding the certificate
// or key file used for it; empty when it cannot be written.
std::string PublicKeyDer(const mbedtls_pk_context& key)
{
    std::vector<unsigned char> buffer(8192);
    // Writing reads the key and never changes it.
    auto* writable = const_cast<mbedtls_pk_context*>(&key);
    const int length = mbedtls_pk_write_pubkey_der(writable, buffer.data(), buffer.size());
    if (length <= 0)
        return {};
    // The writer fills the buffer from its end.
    const char* start = reinterpret_cast<const char*>(buffer.data() + buffer.size() - length);
    return std::string(start, static_cast<size_t>(length));
}

void AddKeys(const std::vector<PemBlock>& blocks, FileKeys& keys)
{
    for (const PemBlock& block : blocks) {
        if (!IsKeyLabel(block.label) || keys.readable.size() + keys.encrypted >= MostKeysPerFile)
            continue;
        if (block.label == "ENCRYPTED PRIVATE KEY") {
            ++keys.encrypted;
            continue;
        }
        auto key = std::make_unique<PrivateKey>();
        const int result = mbedtls_pk_parse_key(&key->value, PemInput(block.text), block.text.size() + 1, nullptr, 0);
        if (result == 0) {
            std::string publicKey = PublicKeyDer(key->value);
            keys.readable.push_back({std::move(key), std::move(publicKey)});
        } else if (result == MBEDTLS_ERR_PK_PASSWORD_REQUIRED || result == MBEDTLS_ERR_PEM_PASSWORD_REQUIRED) {
            ++keys.encrypted;
        }
    }
}

bool MatchesAnyKey(const mbedtls_x509_crt& certificate, const FileKeys& keys)
{
    const std::string publicKey = PublicKeyDer(certificate.pk);
    return std::any_of(keys.readable.begin(), keys.readable.end(), [&](const ReadableKey& key) {
        return key.publicKey == publicKey && mbedtls_pk_check_pair(&certificate.pk, &key.key->value) == 0;
    });
}

bool AppendEncoded(mbedtls_x509_crt& chain, const mbedtls_x509_crt& certificate)
{
    return mbedtls_x509_crt_parse_der(&chain, certificate.raw.p, certificate.raw.len) == 0;
}

long long FileTime(const mbedtls_x509_time& time)
{
    using namespace std::chrono;
    const sys_days day = year_month_day(year(time.year), month(static_cast<unsigned>(time.mon)),
        std::chrono::day(static_cast<unsigned>(time.day)));
    const long long seconds = duration_cast<std::chrono::seconds>(day.time_since_epoch()).count()
        + time.hour * 3600LL + time.min * 60LL + time.sec;
    return (seconds + kSecondsFrom1601To1970) * kFileTimeUnitsPerSecond;
}

bool HasExtension(const fs::path& file, const char* extension)
{
    const std::string actual = file.extension().string();
    std::string lowered;
    for (char c : actual)
        lowered += AsciiLower(c);
    return lowered == extension;
}

// The regular files of a folder in name order; none when it cannot be listed.
std::vector<fs::path> FilesInNameOrder(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end(),
        [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

// The whole file; nothing when it cannot be read or is larger than the limit.
// `stopped` becomes true when a stop cut the read short.
std::optional<std::string> ReadSmallFile(const fs::path& file, bool* stopped = nullptr)
{
    std::string bytes;
    const FileRead read = ReadWholeFileWatchingStop(file.string(), bytes, CertificateStore::MaxFileBytes);
    if (stopped != nullptr && read == FileRead::Stopped)
        *stopped = true;
    if (read != FileRead::Read)
        return std::nullopt;
    return bytes;
}

std::shared_ptr<const StoredCertificate> ReadEntry(const fs::path& file)
{
    const std::optional<std::string> bytes = ReadSmallFile(file);
    if (!bytes)
        return nullptr;
    fs::path keyFile = file;
    keyFile.replace_extension(KeyFileExtension);
    return StoredCertificate::FromFile(*bytes, ReadSmallFile(keyFile).value_or(std::string()));
}

// The top of the chain that a verification built: the certificate it reached last.
struct ChainTop {
    int depth = -1;
    bool selfIssued = false;
};

int RecordChainTop(void* data, mbedtls_x509_crt* certificate, int depth, uint32_t* /*flags*/)
{
    auto* top = static_cast<ChainTop*>(data);
    if (depth > top->depth) {
        top->depth = depth;
        top->selfIssued = certificate->issuer_raw.len == certificate->subject_raw.len
            && std::equal(certificate->issuer_raw.p, certificate->issuer_raw.p + certificate->issuer_raw.len,
                certificate->subject_raw.p);
    }
    return 0;
}

unsigned ChainProblems(uint32_t flags, bool topSelfIssued)
{
    constexpr uint32_t timeFlags = MBEDTLS_X509_BADCERT_EXPIRED | MBEDTLS_X509_BADCERT_FUTURE;
    constexpr uint32_t revocationListFlags =
        MBEDTLS_X509_BADCRL_NOT_TRUSTED | MBEDTLS_X509_BADCRL_EXPIRED | MBEDTLS_X509_BADCRL_FUTURE;
    constexpr uint32_t known =
        timeFlags | revocationListFlags | MBEDTLS_X509_BADCERT_REVOKED | MBEDTLS_X509_BADCERT_NOT_TRUSTED;
    unsigned problems = 0;
    if (flags & timeFlags)
        problems |= ChainNotTimeValid;
    if (flags & MBEDTLS_X509_BADCERT_REVOKED)
        problems |= ChainRevoked;
    if (flags & MBEDTLS_X509_BADCERT_NOT_TRUSTED)
        problems |= topSelfIssued ? ChainUntrustedRoot : ChainPartial;
    if (flags & revocationListFlags)
        problems |= ChainRevocationUnknown;
    if (flags & ~known)
        problems |= ChainOtherProblem;
    return problems;
}

} // namespace

struct StoredCertificate::Parsed {
    // The entry's certificate first, then the others of its file.
    CertificateList chain;
};

StoredCertificate::StoredCertificate(std::unique_ptr<Parsed> parsed, bool hasPrivateKey)
    : m_parsed(std::move(parsed))
    , m_encoded(reinterpret_cast<const char*>(m_parsed->chain.value.raw.p), m_parsed->chain.value.raw.len)
    , m_hasPrivateKey(hasPrivateKey)
{
}

StoredCertificate::~StoredCertificate() = default;

std::wstring StoredCertificate::SubjectName() const
{
    return X500NameText(&m_parsed->chain.value.subject);
}

std::wstring StoredCertificate::IssuerName() const
{
    return X500NameText(&m_parsed->chain.value.issuer);
}

std::wstring StoredCertificate::DisplayName() const
{
    return SimpleDisplayName(&m_parsed->chain.value.subject);
}

std::optional<unsigned char> StoredCertificate::KeyUsage() const
{
    const mbedtls_x509_crt& certificate = m_parsed->chain.value;
    if ((certificate.ext_types & MBEDTLS_X509_EXT_KEY_USAGE) == 0)
        return std::nullopt;
    return static_cast<unsigned char>(certificate.key_usage & 0xFF);
}

long long StoredCertificate::NotBefore() const
{
    return FileTime(m_parsed->chain.value.valid_from);
}

long long StoredCertificate::NotAfter() const
{
    return FileTime(m_parsed->chain.value.valid_to);
}

std::shared_ptr<const StoredCertificate> StoredCertificate::FromFile(const std::string& fileBytes,
    const std::string& keyFileBytes)
{
    const std::vector<PemBlock> blocks = PemBlocks(fileBytes);
    const std::vector<std::unique_ptr<CertificateList>> certificates = ReadCertificates(blocks);
    if (certificates.empty())
        return nullptr;
    FileKeys keys;
    AddKeys(blocks, keys);
    AddKeys(PemBlocks(keyFileBytes), keys);

    size_t entry = 0;
    while (entry < certificates.size() && !MatchesAnyKey(certificates[entry]->value, keys))
        ++entry;
    const bool matched = entry < certificates.size();
    if (!matched)
        entry = 0;
    const bool onlyKeyEncrypted = keys.readable.empty() && keys.encrypted == 1;

    auto parsed = std::make_unique<Parsed>();
    bool appended = AppendEncoded(parsed->chain.value, certificates[entry]->value);
    for (size_t i = 0; i < certificates.size(); ++i) {
        if (i != entry)
            appended = appended && AppendEncoded(parsed->chain.value, certificates[i]->value);
    }
    if (!appended)
        return nullptr;
    return std::shared_ptr<const StoredCertificate>(new StoredCertificate(std::move(parsed), matched || onlyKeyEncrypted));
}

struct CertificateStore::Anchors {
    CertificateList trusted;
    RevocationLists revocations;
};

CertificateStore::CertificateStore(const fs::path& folder, std::ostream& diagnostics)
    : m_folder(folder)
    , m_diagnostics(diagnostics)
{
    for (const fs::path& file : FilesInNameOrder(folder)) {
        if (HasExtension(file, KeyFileExtension))
            continue;
        if (std::shared_ptr<const StoredCertificate> certificate = ReadEntry(file))
            m_certificates.push_back(std::move(certificate));
        else
            m_diagnostics << "Skipped certificate file: " << file.filename().string() << '\n';
    }
}

CertificateStore::~CertificateStore() = default;

unsigned CertificateStore::CheckChain(const StoredCertificate& certificate)
{
    bool stopped = false;
    if (!m_anchors) {
        m_anchors = std::make_unique<Anchors>();
        stopped = !AddTrustAnchors(m_anchors->trusted.value);
        for (const fs::path& file : FilesInNameOrder(m_folder.parent_path() / "CRL")) {
            // A file is taken whole or not at all: it is read on its own first.
            const std::optional<std::string> bytes = ReadSmallFile(file, &stopped);
            RevocationLists check;
            if (bytes && mbedtls_x509_crl_parse(&check.value, PemInput(*bytes), bytes->size() + 1) == 0)
                mbedtls_x509_crl_parse(&m_anchors->revocations.value, PemInput(*bytes), bytes->size() + 1);
            else
                m_diagnostics << "Skipped revocation list file: " << file.filename().string() << '\n';
        }
    }
    mbedtls_x509_crt* trusted = m_anchors->trusted.value.version != 0 ? &m_anchors->trusted.value : nullptr;
    mbedtls_x509_crl* revocations = m_anchors->revocations.value.version != 0 ? &m_anchors->revocations.value : nullptr;
    // Verification reads the chain and never changes it.
    auto* chain = const_cast<mbedtls_x509_crt*>(&certificate.m_parsed->chain.value);
    ChainTop top;
    uint32_t flags = 0;
    const int result = mbedtls_x509_crt_verify(chain, trusted, revocations, nullptr, &flags, RecordChainTop, &top);
    // What a stop cut short serves this check only: the next check reads it again.
    if (stopped)
        m_anchors.reset();
    if (result != 0 && flags == 0)
        return ChainOtherProblem;
    return ChainProblems(flags, top.selfIssued);
}

} // namespace Platform
