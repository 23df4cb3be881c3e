#include <gtest/gtest.h>

#include <mbedtls/asn1.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "MTUtils/StopRequest.h"
#include "Platform/CertificateStore.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "support/ToolRun.h"

namespace fs = std::filesystem;
using namespace korvex::test;
using Platform::CertificateStore;
using Platform::StoredCertificate;

namespace {

TestCertificateAuthority& Authority()
{
    static TestCertificateAuthority authority(TestName{{"C", "CZ"}, {"O", "Korvex Tests"}, {"CN", "Store Test CA"}}, nullptr);
    return authority;
}

TestCredentials Person(const std::string& commonName)
{
    CertificateProfile profile;
    profile.subject = {{"C", "CZ"}, {"CN", commonName}};
    return Authority().Issue(profile);
}

// The key of a certificate encrypted by openssl, in PKCS#8 or the traditional form.
std::string EncryptedKey(const TempDir& folder, const std::string& keyPem, bool pkcs8)
{
    WriteFile(folder / "plain.key.pem", keyPem);
    const std::string in = (folder / "plain.key.pem").string();
    const std::string out = (folder / "encrypted.key.pem").string();
    std::vector<std::string> command = pkcs8
        ? std::vector<std::string>{"openssl", "pkcs8", "-topk8", "-in", in, "-out", out, "-passout", "pass:secret"}
        : std::vector<std::string>{"openssl", "ec", "-in", in, "-out", out, "-aes256", "-passout", "pass:secret"};
    std::string output;
    EXPECT_EQ(RunTool(command, &output), 0) << output;
    return ReadFile(out);
}

std::wstring DisplayNameOf(const TestName& subject)
{
    CertificateProfile profile;
    profile.subject = subject;
    const std::shared_ptr<const StoredCertificate> certificate =
        StoredCertificate::FromFile(Authority().Issue(profile).certificatePem, "");
    return certificate ? certificate->DisplayName() : L"(not read)";
}

} // namespace

TEST(CertificateStoreFile, TheEntryIsTheCertificateOfTheFilesKey)
{
    const TestCredentials alice = Person("Alice");
    const TestCredentials bob = Person("Bob");
    TempDir folder;
    struct Case {
        const char* reason;
        std::string file;
        std::string keyFile;
        std::wstring entry;
        bool hasKey;
    } cases[] = {
        {"certificate and key in one file", alice.certificatePem + alice.keyPem, "", L"Alice", true},
        {"key before the certificate", alice.keyPem + alice.certificatePem, "", L"Alice", true},
        {"key in the .key file beside", alice.certificatePem, alice.keyPem, L"Alice", true},
        {"the second certificate matches the key", bob.certificatePem + alice.certificatePem + alice.keyPem, "",
            L"Alice", true},
        {"no key: the first certificate", bob.certificatePem + alice.certificatePem, "", L"Bob", false},
        {"a key of another certificate", alice.certificatePem + bob.keyPem, "", L"Alice", false},
        {"keys of other certificates before its own",
            alice.certificatePem + Person("Carol").keyPem + bob.keyPem + bob.keyPem + alice.keyPem, "", L"Alice", true},
        {"the only key is encrypted (PKCS#8)", alice.certificatePem + EncryptedKey(folder, alice.keyPem, true), "",
            L"Alice", true},
        {"the only key is encrypted (traditional)", alice.certificatePem, EncryptedKey(folder, alice.keyPem, false),
            L"Alice", true},
        {"an encrypted key beside a readable one of another certificate",
            alice.certificatePem + bob.keyPem + EncryptedKey(folder, alice.keyPem, true), "", L"Alice", false},
        {"a damaged key block", alice.certificatePem + "-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----\n",
            "", L"Alice", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::shared_ptr<const StoredCertificate> entry = StoredCertificate::FromFile(c.file, c.keyFile);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->DisplayName(), c.entry);
        EXPECT_EQ(entry->HasPrivateKey(), c.hasKey);
    }
}

TEST(CertificateStoreFile, BytesWithoutAPemCertificateAreNoEntry)
{
    const TestCredentials alice = Person("Alice");
    std::string damaged = alice.certificatePem;
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    for (const std::string& bytes : {std::string(), alice.keyPem, std::string("-----BEGIN CERTIFICATE-----\n"), damaged,
             std::string("\x30\x82\x01\x00 binary", 11)}) {
        EXPECT_EQ(StoredCertificate::FromFile(bytes, alice.certificatePem), nullptr) << bytes;
    }
}

TEST(CertificateStoreFile, KeyUsageIsTheExtensionsFirstByte)
{
    struct Case {
        const char* reason;
        std::optional<unsigned> keyUsage;
        std::optional<unsigned char> read;
    } cases[] = {
        {"digital signature and non-repudiation", 0x80 | 0x40, 0xC0},
        {"key encipherment only", 0x20, 0x20},
        {"decipher only lies in the second byte", 0x80 | 0x8000, 0x80},
        {"no extension", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        CertificateProfile profile;
        profile.subject = {{"CN", "Usage"}};
        profile.keyUsage = c.keyUsage;
        const auto entry = StoredCertificate::FromFile(Authority().Issue(profile).certificatePem, "");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->KeyUsage(), c.read);
    }
}

TEST(CertificateStoreFile, ValidityIsInFileTimeUnits)
{
    CertificateProfile profile;
    profile.subject = {{"CN", "Times"}};
    profile.notBefore = "19700101000000";
    profile.notAfter = "20300315123456";
    const auto entry = StoredCertificate::FromFile(Authority().Issue(profile).certificatePem, "");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->NotBefore(), 116444736000000000LL);
    // 2030-03-15 12:34:56 UTC is 1899808496 seconds after 1970.
    EXPECT_EQ(entry->NotAfter(), (1899808496LL + 11644473600LL) * 10000000LL);
}

TEST(CertificateStoreNames, X500TextIsMostSpecificFirstWithQuotedValues)
{
    CertificateProfile profile;
    profile.subject = {{"C", "CZ"}, {"L", "Praha"}, {"ST", "Hlavní město"}, {"O", "Firma, s.r.o."},
        {"OU", "Elektronické autorizační razítko"}, {"OU", "01234"}, {"SERIALNUMBER", "P123456"}, {"T", "Ing."},
        {"SN", "Novák"}, {"G", "Jan"}, {"E", "jan@example.cz"}, {"DC", "example"}, {"CN", "Jan Novák"}};
    const auto entry = StoredCertificate::FromFile(Authority().Issue(profile).certificatePem, "");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->SubjectName(),
        L"CN=Jan Novák, DC=example, E=jan@example.cz, G=Jan, SN=Novák, T=Ing., SERIALNUMBER=P123456, OU=01234, "
        L"OU=Elektronické autorizační razítko, O=\"Firma, s.r.o.\", S=Hlavní město, L=Praha, C=CZ");
    EXPECT_EQ(entry->IssuerName(), L"CN=Store Test CA, O=Korvex Tests, C=CZ");
}

TEST(CertificateStoreNames, ValuesAreDecodedByTheirStringTypeAndQuotedWhenSpecial)
{
    struct Case {
        const char* reason;
        NameAttribute attribute;
        std::wstring text;
    } cases[] = {
        {"BMP string (UTF-16BE)", {"CN", std::string("\x00\xC8\x00\x65\x01\x61", 6), MBEDTLS_ASN1_BMP_STRING}, L"CN=Èeš"},
        {"BMP string with a surrogate pair", {"CN", std::string("\xD8\x3D\xDE\x00", 4), MBEDTLS_ASN1_BMP_STRING},
            L"CN=\U0001F600"},
        {"BMP string with a lone surrogate and an odd byte", {"CN", std::string("\xD8\x3D\x00", 3), MBEDTLS_ASN1_BMP_STRING},
            L"CN=\uFFFD\uFFFD"},
        {"T61 string as Latin-1", {"CN", "Ren\xE9", MBEDTLS_ASN1_T61_STRING}, L"CN=René"},
        {"Universal string (UTF-32BE)", {"CN", std::string("\x00\x00\x01\x0D", 4), MBEDTLS_ASN1_UNIVERSAL_STRING},
            L"CN=č"},
        {"Printable string", {"CN", "Plain", MBEDTLS_ASN1_PRINTABLE_STRING}, L"CN=Plain"},
        {"IA5 string", {"CN", "a@b.cz", MBEDTLS_ASN1_IA5_STRING}, L"CN=a@b.cz"},
        {"bit string as hex", {"CN", std::string("\x00\xAB", 2), MBEDTLS_ASN1_BIT_STRING}, L"CN=#00AB"},
        {"plus", {"CN", "a+b"}, L"CN=\"a+b\""},
        {"equals", {"CN", "a=b"}, L"CN=\"a=b\""},
        {"angle brackets", {"CN", "<a>"}, L"CN=\"<a>\""},
        {"number sign", {"CN", "#1"}, L"CN=\"#1\""},
        {"semicolon", {"CN", "a;b"}, L"CN=\"a;b\""},
        {"double quote escaped", {"CN", "Jan \"Honza\" Novák"}, L"CN=\"Jan \\\"Honza\\\" Novák\""},
        {"backslash escaped", {"CN", "a\\b"}, L"CN=\"a\\\\b\""},
        {"line break", {"CN", "a\nb"}, L"CN=\"a\nb\""},
        {"leading blank", {"CN", " a"}, L"CN=\" a\""},
        {"trailing blank", {"CN", "a "}, L"CN=\"a \""},
        {"inner blank only", {"CN", "a b"}, L"CN=a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        CertificateProfile profile;
        profile.subject = {c.attribute};
        const auto entry = StoredCertificate::FromFile(Authority().Issue(profile).certificatePem, "");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->SubjectName(), c.text);
    }
}

TEST(CertificateStoreNames, DisplayNameFallsBackFromCommonNameToEmail)
{
    EXPECT_EQ(DisplayNameOf({{"O", "Org"}, {"OU", "Unit"}, {"CN", "Common"}, {"E", "e@x.cz"}}), L"Common");
    EXPECT_EQ(DisplayNameOf({{"O", "Org"}, {"OU", "First unit"}, {"OU", "Second unit"}, {"E", "e@x.cz"}}), L"First unit");
    EXPECT_EQ(DisplayNameOf({{"C", "CZ"}, {"O", "Org, a.s."}, {"E", "e@x.cz"}}), L"Org, a.s.");
    EXPECT_EQ(DisplayNameOf({{"C", "CZ"}, {"E", "e@x.cz"}}), L"e@x.cz");
    EXPECT_EQ(DisplayNameOf({{"C", "CZ"}}), L"");
}

TEST(CertificateStoreFolder, FilesAreReadInNameOrderAndUnreadableOnesReported)
{
    const TestCredentials alice = Person("Alice");
    const TestCredentials bob = Person("Bob");
    TempDir root;
    const fs::path my = root / "MY";
    fs::create_directories(my / "sub.pem");
    WriteFile(my / "b.pem", alice.certificatePem + alice.keyPem);
    WriteFile(my / "a.crt", bob.certificatePem);
    WriteFile(my / "a.key", bob.keyPem);
    WriteFile(my / "orphan.KEY", alice.keyPem);
    WriteFile(my / "notes.txt", "not a certificate");
    WriteFile(my / "huge.pem", alice.certificatePem + std::string(CertificateStore::MaxFileBytes, '\n'));
    std::string output;
    ASSERT_EQ(RunTool({"openssl", "pkcs12", "-export", "-in", (my / "b.pem").string(), "-out", (my / "c.p12").string(),
                  "-passout", "pass:secret"},
                  &output),
        0)
        << output;

    std::ostringstream diagnostics;
    CertificateStore store(my, diagnostics);
    ASSERT_EQ(store.Certificates().size(), 2u);
    EXPECT_EQ(store.Certificates()[0]->DisplayName(), L"Bob");
    EXPECT_TRUE(store.Certificates()[0]->HasPrivateKey());
    EXPECT_EQ(store.Certificates()[1]->DisplayName(), L"Alice");
    EXPECT_EQ(diagnostics.str(),
        "Skipped certificate file: c.p12\n"
        "Skipped certificate file: huge.pem\n"
        "Skipped certificate file: notes.txt\n");
}

TEST(CertificateStoreFolder, AMissingFolderIsAnEmptyStoreWithoutAMessage)
{
    TempDir root;
    std::ostringstream diagnostics;
    CertificateStore store(root / "Certificates" / "MY", diagnostics);
    EXPECT_TRUE(store.Certificates().empty());
    EXPECT_EQ(diagnostics.str(), "");
}

namespace {

// A store folder with its revocation-list folder beside it, and an extra CA file
// that trusts one authority.
class CertificateStoreChain : public testing::Test {
protected:
    CertificateStoreChain()
    {
        fs::create_directories(m_my);
        fs::create_directories(m_revocations);
    }

    void Trust(const TestCertificateAuthority& authority) { WriteFile(m_root / "extra.pem", authority.CertificatePem()); }

    // The problems of the chain of the store's one entry, read from `file`.
    unsigned ProblemsOf(const std::string& file, std::string* diagnostics = nullptr)
    {
        WriteFile(m_my / "entry.pem", file);
        std::ostringstream stream;
        CertificateStore store(m_my, stream);
        EXPECT_EQ(store.Certificates().size(), 1u);
        const unsigned problems = store.Certificates().empty() ? ~0u : store.CheckChain(*store.Certificates()[0]);
        if (diagnostics != nullptr)
            *diagnostics = stream.str();
        return problems;
    }

    TempDir m_root;
    fs::path m_my = m_root / "Certificates" / "MY";
    fs::path m_revocations = m_root / "Certificates" / "CRL";
    ScopedEnvironment m_extra{"KORVEX_EXTRA_CA_FILE", (m_root / "extra.pem").string()};
};

} // namespace

TEST_F(CertificateStoreChain, ProblemsAreNamedByTheirKind)
{
    TestCertificateAuthority trustedRoot(TestName{{"CN", "Chain Root"}}, nullptr);
    TestCertificateAuthority intermediate(TestName{{"CN", "Chain Intermediate"}}, &trustedRoot);
    TestCertificateAuthority stranger(TestName{{"CN", "Chain Stranger"}}, nullptr);
    Trust(trustedRoot);

    CertificateProfile profile;
    profile.subject = {{"CN", "Leaf"}};
    const TestCredentials valid = intermediate.Issue(profile);
    const TestCredentials revoked = intermediate.Issue(profile);
    const TestCredentials byStranger = stranger.Issue(profile);
    profile.notAfter = "20230101000000";
    const TestCredentials expired = intermediate.Issue(profile);
    profile.notBefore = "20480101000000";
    profile.notAfter = "20490101000000";
    const TestCredentials future = intermediate.Issue(profile);
    WriteFile(m_revocations / "intermediate.pem",
        intermediate.RevocationList({revoked.serial}, "20240101000000", "20490101000000"));
    WriteFile(m_revocations / "broken.pem", "-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----\n");

    struct Case {
        const char* reason;
        std::string file;
        unsigned problems;
    } cases[] = {
        {"valid through the intermediate", valid.certificatePem + intermediate.CertificatePem(), 0},
        {"expired", expired.certificatePem + intermediate.CertificatePem(), Platform::ChainNotTimeValid},
        {"not valid yet", future.certificatePem + intermediate.CertificatePem(), Platform::ChainNotTimeValid},
        {"revoked", revoked.certificatePem + intermediate.CertificatePem(), Platform::ChainRevoked},
        {"untrusted self-signed root", byStranger.certificatePem + stranger.CertificatePem(),
            Platform::ChainUntrustedRoot},
        {"missing intermediate", valid.certificatePem, Platform::ChainPartial},
        {"self-signed alone", stranger.CertificatePem(), Platform::ChainUntrustedRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string diagnostics;
        EXPECT_EQ(ProblemsOf(c.file, &diagnostics), c.problems);
        EXPECT_EQ(diagnostics, "Skipped revocation list file: broken.pem\n");
    }
}

TEST_F(CertificateStoreChain, RevocationListsThatCannotBeUsedLeaveRevocationUnknown)
{
    TestCertificateAuthority authority(TestName{{"CN", "Revoking CA"}}, nullptr);
    Trust(authority);
    const std::string leaf = authority.Issue(CertificateProfile{{{"CN", "Leaf"}}}).certificatePem;
    struct Case {
        const char* reason;
        std::string thisUpdate;
        std::string nextUpdate;
    } cases[] = {
        {"expired list", "20200101000000", "20230101000000"},
        {"list from the future", "20480101000000", "20490101000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        WriteFile(m_revocations / "list.pem", authority.RevocationList({}, c.thisUpdate, c.nextUpdate));
        EXPECT_EQ(ProblemsOf(leaf), Platform::ChainRevocationUnknown);
    }
}

// Trust anchors that a raised stop cut short are not kept by the store: its next
// check reads them again. The trusted root lies past the first 64 KiB of its
// file, beyond what a stopped read gets through.
TEST_F(CertificateStoreChain, AnchorsReadUnderARaisedStopAreReadAgain)
{
    TestCertificateAuthority root(TestName{{"CN", "Far Root"}}, nullptr);
    WriteFile(m_root / "extra.pem", std::string(100 * 1024, '#') + "\n" + root.CertificatePem());
    WriteFile(m_my / "entry.pem", root.Issue(CertificateProfile{{{"CN", "Leaf"}}}).certificatePem);
    std::ostringstream diagnostics;
    CertificateStore store(m_my, diagnostics);
    ASSERT_EQ(store.Certificates().size(), 1u);
    {
        MTUtils::StopRequest stop;
        MTUtils::StopRequest::Scope scope(&stop);
        stop.Raise();
        EXPECT_NE(store.CheckChain(*store.Certificates()[0]), 0u);
    }
    EXPECT_EQ(store.CheckChain(*store.Certificates()[0]), 0u);
}
