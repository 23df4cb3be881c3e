#pragma once
// What the certificate manager's tests share: a personal store folder of their
// own with its revocation-list folder, a test authority named as a qualified one
// that the extra CA file trusts, EAR-like and other certificates it issues, and
// a manager over that store whose output and error streams the test reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "Signing/CertificateManagerWindows.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

namespace korvex::test {

// The subject of an architect's authorisation stamp.
inline TestName EarSubject(const std::string& commonName = "Jan Novák")
{
    return {{"C", "CZ"}, {"O", "Česká komora architektů"}, {"OU", "Elektronické autorizační razítko"},
        {"OU", "01234"}, {"T", "autorizovaný architekt (A1)"}, {"CN", commonName}};
}

inline CertificateProfile Profile(const TestName& subject, const std::string& notAfter = "20491231235959")
{
    CertificateProfile profile;
    profile.subject = subject;
    profile.notAfter = notAfter;
    return profile;
}

class CertificateStoreFixture : public testing::Test {
protected:
    CertificateStoreFixture()
    {
        std::filesystem::create_directories(Store());
        std::filesystem::create_directories(RevocationLists());
        WriteFile(m_root / "extra-ca.pem", Qualified().CertificatePem());
    }

    // "PostSignum Qualified CA 4", trusted through the extra CA file.
    static TestCertificateAuthority& Qualified()
    {
        static TestCertificateAuthority authority(
            TestName{{"C", "CZ"}, {"O", "Česká pošta, s.p."}, {"CN", "PostSignum Qualified CA 4"}}, nullptr);
        return authority;
    }

    std::filesystem::path Store() const { return m_root / "Certificates" / "MY"; }
    std::filesystem::path RevocationLists() const { return m_root / "Certificates" / "CRL"; }

    // Writes certificate and key into one file of the store.
    void AddWithKey(const std::string& fileName, const TestCredentials& credentials)
    {
        WriteFile(Store() / fileName, credentials.certificatePem + credentials.keyPem);
    }

    CertificateManagerWindows& Manager() { return m_manager; }
    // What the manager wrote so far; reading forgets it.
    std::string TakeOut() { return Take(m_out); }
    std::string TakeErr() { return Take(m_err); }

private:
    static std::string Take(std::ostringstream& stream)
    {
        std::string text = stream.str();
        stream.str("");
        return text;
    }

    TempDir m_root{"korvex-certificates"};
    ScopedEnvironment m_extraCa{"KORVEX_EXTRA_CA_FILE", (m_root / "extra-ca.pem").string()};
    std::ostringstream m_out;
    std::ostringstream m_err;
    CertificateManagerWindows m_manager{Store(), m_out, m_err};
};

} // namespace korvex::test
