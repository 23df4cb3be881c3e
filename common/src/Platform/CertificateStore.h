#pragma once
// The user's personal certificate store ("MY"): a folder of PEM files, each one
// entry. A file holds a certificate and, for one that can sign, its private key
// (in the same file, or in a file of the same name ending ".key"); further
// certificates in the file serve the entry's chain.
//
// - Files are read in name order; ".key" files only lend their keys. A file that
//   cannot be read (too large, no PEM certificate in it, PKCS#12 included) is
//   skipped with "Skipped certificate file: " and its name on the diagnostics
//   stream. A missing folder is an empty store, without a message.
// - The entry's certificate is the first one that matches one of the file's
//   private keys, else the first one. It has a private key when it matches one,
//   or when the file's only key is an encrypted one (which cannot be matched
//   without its password).
// - Chains are checked against the trust anchors (Platform/TrustAnchors.h) and the
//   PEM revocation lists of the folder "CRL" beside the store folder; nothing else
//   tells revocation.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Library/DLLExport.h"

namespace Platform {

// Problems that a chain check found; a set of bits, 0 for a valid chain.
enum CertificateChainProblem : unsigned {
    ChainNotTimeValid = 1u << 0,      // a certificate of the chain has expired or is not valid yet
    ChainRevoked = 1u << 1,           // a certificate of the chain is on a revocation list
    ChainUntrustedRoot = 1u << 2,     // the chain ends in a self-signed certificate that is not trusted
    ChainPartial = 1u << 3,           // the chain ends before a trusted or self-signed certificate
    ChainRevocationUnknown = 1u << 4, // a revocation list is not trusted, expired or from the future
    ChainOtherProblem = 1u << 5,      // anything else (a weak signature, a wrong key usage, ...)
};

// One entry of the store: its certificate with the certificates that serve its
// chain. Immutable, and shared by the records that refer to it.
class DLLExport StoredCertificate {
public:
    ~StoredCertificate();
    StoredCertificate(const StoredCertificate&) = delete;
    StoredCertificate& operator=(const StoredCertificate&) = delete;

    // The certificate's encoded form (DER).
    const std::string& Encoded() const { return m_encoded; }
    // Subject and issuer as X.500 texts, most specific part first ("CN=..., O=...,
    // C=CZ"); values with special characters or outer blanks are double-quoted,
    // with '"' and '\' escaped by a backslash.
    std::wstring SubjectName() const;
    std::wstring IssuerName() const;
    // The subject's common name, else its first organisational unit, else its
    // organisation, else its e-mail address; empty when it has none of them.
    std::wstring DisplayName() const;
    bool HasPrivateKey() const { return m_hasPrivateKey; }
    // The first byte of the key-usage extension (digital signature is 0x80,
    // non-repudiation 0x40); nothing when the certificate has no such extension.
    std::optional<unsigned char> KeyUsage() const;
    // Validity in 100-nanosecond units since 1601-01-01 00:00 UTC.
    long long NotBefore() const;
    long long NotAfter() const;

    // Reads the bytes of one certificate file, and of its ".key" companion (empty
    // when there is none); null when they hold no PEM certificate.
    static std::shared_ptr<const StoredCertificate> FromFile(const std::string& fileBytes,
        const std::string& keyFileBytes);

private:
    struct Parsed;
    StoredCertificate(std::unique_ptr<Parsed> parsed, bool hasPrivateKey);
    friend class CertificateStore;

    std::unique_ptr<Parsed> m_parsed;
    std::string m_encoded;
    bool m_hasPrivateKey;
};

class DLLExport CertificateStore {
public:
    // Reads the store folder; skipped files are reported on `diagnostics`.
    CertificateStore(const std::filesystem::path& folder, std::ostream& diagnostics);
    ~CertificateStore();
    CertificateStore(const CertificateStore&) = delete;
    CertificateStore& operator=(const CertificateStore&) = delete;

    // The entries, in file-name order.
    const std::vector<std::shared_ptr<const StoredCertificate>>& Certificates() const { return m_certificates; }

    // Checks the chain of an entry now: CertificateChainProblem bits, 0 when valid.
    // The trust anchors and revocation lists are read on the first check.
    unsigned CheckChain(const StoredCertificate& certificate);

    // Files larger than this are not certificate files.
    static constexpr std::uintmax_t MaxFileBytes = 1024 * 1024;

private:
    struct Anchors;

    std::filesystem::path m_folder;
    std::ostream& m_diagnostics;
    std::vector<std::shared_ptr<const StoredCertificate>> m_certificates;
    std::unique_ptr<Anchors> m_anchors;
};

} // namespace Platform
