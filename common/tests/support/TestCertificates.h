#pragma once
// Certificates made by the tests themselves with mbed TLS: certificate
// authorities (self-signed or under another one), server and personal
// certificates they sign and their revocation lists, as PEM text with their keys
// (EC P-256).
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvex::test {

struct TestCredentials {
    std::string certificatePem;
    std::string keyPem;
    int serial = 0;
};

// One attribute of a certificate name. Keys: CN, O, OU, T (title), SERIALNUMBER,
// G (given name), SN (surname), C, L, ST, E (e-mail address), DC. The value is
// written as it is given, with the ASN.1 string type `type`: 0 for the usual one
// (PrintableString for C and SERIALNUMBER, IA5String for E and DC, UTF8String
// otherwise).
struct NameAttribute {
    std::string key;
    std::string value;
    int type = 0;
};

// A name in encoded order, most general part first by custom ({"C", "CZ"}, {"O",
// ...}, {"CN", ...}).
using TestName = std::vector<NameAttribute>;

struct CertificateProfile {
    TestName subject;
    // Validity, "YYYYMMDDhhmmss" in UTC.
    std::string notBefore = "20200101000000";
    std::string notAfter = "20491231235959";
    // Key-usage bits (digital signature 0x80, non-repudiation 0x40, key
    // encipherment 0x20, ...); nothing writes no key-usage extension.
    std::optional<unsigned> keyUsage = 0x80 | 0x40;
};

class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& commonName);
    // An authority with this name and validity, signed by `parent`, or by itself
    // when there is none.
    TestCertificateAuthority(const TestName& name, const TestCertificateAuthority* parent,
        const std::string& notBefore = "20200101000000", const std::string& notAfter = "20491231235959");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& CertificatePem() const;
    // A server certificate for the names: each is a DNS name entry, and IP
    // literals are IP address entries as well.
    TestCredentials IssueServer(const std::string& commonName, const std::vector<std::string>& names) const;
    TestCredentials Issue(const CertificateProfile& profile) const;
    // A revocation list (PEM) of this authority naming these serial numbers;
    // times "YYYYMMDDhhmmss" in UTC.
    std::string RevocationList(const std::vector<int>& serials, const std::string& thisUpdate,
        const std::string& nextUpdate) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace korvex::test
