#pragma once
// Certificates made by the tests themselves with mbed TLS: a certificate authority
// and server certificates it signs, as PEM text with their keys (EC P-256).
#include <memory>
#include <string>
#include <vector>

namespace korvex::test {

struct TestCredentials {
    std::string certificatePem;
    std::string keyPem;
};

class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& commonName);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& CertificatePem() const;
    // A server certificate for the names: each is a DNS name entry, and IP
    // literals are IP address entries as well.
    TestCredentials IssueServer(const std::string& commonName, const std::vector<std::string>& names) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace korvex::test
