/*
 * Checks what GetCertificates makes of the files in a store: which certificates appear, in what
 * order, and what each record says about signing, trust, names and validity. The tests issue
 * certificates from their own authorities, write them as PEM files into the fixture's folders and
 * then list them. Trust anchors and revocation lists lie outside the store and change the rating,
 * not whether a certificate is listed. Notes and errors go to the fixture's streams; TakeOut and
 * TakeErr read and empty them, so a test that compares them exactly has to watch how often it
 * lists. The final test does without the fixture and goes through Create and the configured
 * folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "Config/Config.h"
#include "Library/utils.h"
#include "Platform/CertificateStore.h"
#include "Signing/CertificateStoreFixture.h"
#include "support/ToolRun.h"

namespace fs = std::filesystem;
using namespace korvex::test;

namespace {

class CertificateListing : public CertificateStoreFixture {
protected:
    // The one listed certificate.
    CertificateInfo Only()
    {
        const std::vector<CertificateInfo> listed = Manager().GetCertificates();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one. The next line therefore has to cope with an empty list.
        EXPECT_EQ(listed.size(), 1u);
        return listed.empty() ? CertificateInfo() : listed.front();
    }

    // Keeps the order of the listing, which the ordering test relies on.
    std::vector<std::wstring> ListedNames()
    {
        std::vector<std::wstring> names;
        for (const CertificateInfo& certificate : Manager().GetCertificates())
            names.push_back(certificate.displayName);
        return names;
    }
};

} // namespace

TEST_F(CertificateListing, EarLikeCertificatesByStoreAndChain)
{
    const CertificateProfile ear = Profile(EarSubject());
    const auto withKey = [](const TestCredentials& c) { return c.certificatePem + c.keyPem; };
    // Both issuers below carry the words of a qualified authority, so the name rule is met and
    // just the chain problem under test shows up in the text.
    TestCertificateAuthority untrustedRoot(TestName{{"O", "Untrusted"}, {"CN", "PostSignum Qualified CA 9"}}, nullptr);
    TestCertificateAuthority trustedRoot(TestName{{"CN", "Korvex Test Root"}}, nullptr);
    TestCertificateAuthority intermediate(TestName{{"CN", "PostSignum Qualified CA 5"}}, &trustedRoot);
    // These two are issued ahead of the table because a row needs them in separate pieces: one
    // splits certificate and key over two files, the other also needs the serial number for its
    // revocation list.
    const TestCredentials beside = Qualified().Issue(ear);
    const TestCredentials revoked = Qualified().Issue(ear);

    struct Case {
        const char* reason;
        std::string file;
        std::string keyFile;
        std::string revocationList;
        // Goes into the trust file next to the regular authority. The untrusted root leaves it
        // empty: its certificate travels in the store file, which does not make it trusted. For
        // the missing intermediate the root is trusted, but the link to it is absent.
        std::string extraTrust;
        // Having no revocation list is accepted, as the first rows show, whereas an outdated one
        // leaves the revocation status unverifiable and costs the top rating.
        std::wstring text;
    } cases[] = {
        {"key in one file", withKey(Qualified().Issue(ear)), "", "", "", L"EAR kompatibilní"},
        {"key beside in a .key file", beside.certificatePem, beside.keyPem, "", "", L"EAR kompatibilní"},
        {"expired", withKey(Qualified().Issue(Profile(EarSubject(), "20230101000000"))), "", "", "",
            L"certifikát je expirovaný"},
        {"revoked by a revocation list", withKey(revoked), "",
            Qualified().RevocationList({revoked.serial}, "20240101000000", "20491231000000"), "",
            L"certifikát je odvolaný"},
        {"expired revocation list", withKey(Qualified().Issue(ear)), "",
            Qualified().RevocationList({}, "20200101000000", "20230101000000"), "", L"Chybí: ověřitelný status odvolání"},
        {"untrusted self-signed root", withKey(untrustedRoot.Issue(ear)) + untrustedRoot.CertificatePem(), "", "", "",
            L"Chybí: důvěryhodná CA"},
        {"missing intermediate", withKey(intermediate.Issue(ear)), "", "", trustedRoot.CertificatePem(),
            L"Chybí: úplný řetězec důvěry"},
        {"intermediate in the file", withKey(intermediate.Issue(ear)) + intermediate.CertificatePem(), "", "",
            trustedRoot.CertificatePem(), L"EAR kompatibilní"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Both folders start empty for each case; a stamp.key or list.pem left over from an
        // earlier row would change the result.
        fs::remove_all(Store());
        fs::remove_all(RevocationLists());
        fs::create_directories(Store());
        fs::create_directories(RevocationLists());
        WriteFile(Store() / "stamp.pem", c.file);
        if (!c.keyFile.empty())
            WriteFile(Store() / "stamp.key", c.keyFile);
        if (!c.revocationList.empty())
            WriteFile(RevocationLists() / "list.pem", c.revocationList);
        // Written anew each time, so trust granted in one case does not reach the next. The file
        // lies two levels above the store.
        WriteFile(Store().parent_path().parent_path() / "extra-ca.pem", Qualified().CertificatePem() + c.extraTrust);

        const CertificateInfo listed = Only();
        // Even an expired or revoked certificate counts as able to sign; those problems lower the
        // rating only.
        EXPECT_TRUE(listed.canSign);
        EXPECT_EQ(listed.displayName, L"Jan Novák");
        EXPECT_EQ(listed.ear.text, c.text);
        const bool compatible = c.text == L"EAR kompatibilní";
        // The subject is a complete stamp throughout, so a fault in the chain, validity or
        // revocation takes exactly one step off, from 3 to 2.
        EXPECT_EQ(listed.ear.status, compatible ? 3 : 2);
        if (!compatible) {
            // The prefix "Chybí: " is seven characters long; behind it stands the bare item as
            // kept in missing. The expired and revoked texts have no prefix and are stored whole.
            const std::wstring reason = c.text.rfind(L"Chybí: ", 0) == 0 ? c.text.substr(7) : c.text;
            EXPECT_EQ(listed.ear.missing, std::vector<std::wstring>{reason});
        }
        EXPECT_EQ(TakeErr(), "");
    }
}

TEST_F(CertificateListing, SigningAbilityComesFromTheKeyAndTheKeyUsage)
{
    struct Case {
        const char* reason;
        // The bits are those of the X.509 extension. Either 0x80 or 0x40 is enough to sign, 0x20
        // alone is not, and nullopt leaves the extension out, which counts as no restriction.
        std::optional<unsigned> keyUsage;
        // Without a key the usage bits do not help: the row with both signing bits set still
        // cannot sign.
        bool withKey;
        bool canSign;
        std::string out;
    } cases[] = {
        {"digital signature", 0x80, true, true, "The certificate is capable of document signing.\n"},
        {"non-repudiation", 0x40, true, true, "The certificate is capable of document signing.\n"},
        {"no key", 0x80 | 0x40, false, false, "No private key is associated with this certificate.\n"},
        {"key encipherment only", 0x20, true, false,
            "The certificate's private key is not suitable for document signing.\n"},
        {"no key-usage extension", std::nullopt, true, true, "The certificate does not have a Key Usage extension.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        CertificateProfile profile = Profile(EarSubject());
        profile.keyUsage = c.keyUsage;
        const TestCredentials credentials = Qualified().Issue(profile);
        WriteFile(Store() / "stamp.pem", credentials.certificatePem + (c.withKey ? credentials.keyPem : ""));
        // Listing prints one line for this certificate, and the output is compared whole below, so
        // the store may be listed just once per case.
        const CertificateInfo listed = Only();
        EXPECT_EQ(listed.canSign, c.canSign);
        // The subject is a full stamp in each row, so the rating follows the ability to sign: 3
        // with it, 1 without.
        EXPECT_EQ(listed.ear.status, c.canSign ? 3 : 1);
        EXPECT_EQ(TakeOut(), c.out);
    }
}

TEST_F(CertificateListing, CertificatesOfADoNotTrustIssuerAreHidden)
{
    // The issuer's name is what hides the certificate. Lack of trust alone does not, as the
    // untrusted root in the first test is still listed.
    TestCertificateAuthority proxy(TestName{{"O", "DO_NOT_TRUST"}, {"CN", "DO_NOT_TRUST_FiddlerRoot"}}, nullptr);
    AddWithKey("a.pem", proxy.Issue(Profile({{"CN", "intercepted"}})));
    AddWithKey("b.pem", Qualified().Issue(Profile({{"CN", "kept"}})));
    EXPECT_EQ(ListedNames(), std::vector<std::wstring>{L"kept"});
}

TEST_F(CertificateListing, APkcs12FileIsSkippedWithItsLine)
{
    const TestCredentials credentials = Qualified().Issue(Profile(EarSubject()));
    AddWithKey("stamp.pem", credentials);
    std::string output;
    // Packs the same certificate and key into a .pfx file, so the store holds them twice, once in
    // each format; the test needs the openssl program to run.
    ASSERT_EQ(RunTool({"openssl", "pkcs12", "-export", "-in", (Store() / "stamp.pem").string(), "-out",
                  (Store() / "stamp.pfx").string(), "-passout", "pass:secret"},
                  &output),
        0)
        << output;
    EXPECT_EQ(Manager().GetCertificates().size(), 1u);
    // The line names the file without its folder, and the PEM file beside it is listed as usual.
    EXPECT_EQ(TakeErr(), "Skipped certificate file: stamp.pfx\n");
}

TEST_F(CertificateListing, OrderIsSigningPostSignumNotRootLikeThenLaterEndAndStableForTies)
{
    // With one issuer whose name has "Root" in it and one without, the root-like rule can be told
    // apart from the end date: the certificate from rootCa ends in 2045, yet belongs below those
    // ending in 2028.
    TestCertificateAuthority plainCa(TestName{{"CN", "Korvex Issuing CA"}}, nullptr);
    TestCertificateAuthority rootCa(TestName{{"CN", "Korvex Root CA 2"}}, nullptr);
    // File names give the store order; the display names say where each belongs.
    AddWithKey("a.pem", rootCa.Issue(Profile({{"CN", "6 root-like issuer"}}, "20450101000000")));
    WriteFile(Store() / "b.pem", plainCa.Issue(Profile({{"CN", "8 no key"}}, "20300101000000")).certificatePem);
    AddWithKey("c.pem", plainCa.Issue(Profile({{"CN", "4 tie first"}}, "20280101000000")));
    AddWithKey("d.pem", plainCa.Issue(Profile({{"CN", "3 plain, ends 2030"}}, "20300101000000")));
    // Only the first certificate of a file becomes a row; the second one here does not appear in
    // the expected list.
    WriteFile(Store() / "e.pem", plainCa.CertificatePem() + "\n" + Qualified().CertificatePem());
    AddWithKey("f.pem", plainCa.Issue(Profile({{"CN", "2 plain, ends 2040"}}, "20400101000000")));
    AddWithKey("g.pem", Qualified().Issue(Profile({{"CN", "1 PostSignum, ends soonest"}}, "20260101000000")));
    AddWithKey("h.pem", plainCa.Issue(Profile({{"CN", "5 tie second"}}, "20280101000000")));
    {
        // Has a key and the latest end, 2049, but may not sign, so it falls behind all that can.
        CertificateProfile encipherment = Profile({{"CN", "7 PostSignum, encipherment only"}}, "20490101000000");
        encipherment.keyUsage = 0x20;
        AddWithKey("i.pem", Qualified().Issue(encipherment));
    }

    // Each rule outranks the next. Number 1 ends in 2026 but comes first through its issuer; 2 and
    // 3 follow by later end; 4 and 5 both end on the same day in 2028 and keep the file order c,
    // h. The same rules then sort those that cannot sign: PostSignum first, the self-issued
    // authority last.
    const std::vector<std::wstring> expected = {L"1 PostSignum, ends soonest", L"2 plain, ends 2040",
        L"3 plain, ends 2030", L"4 tie first", L"5 tie second", L"6 root-like issuer",
        L"7 PostSignum, encipherment only", L"8 no key", L"Korvex Issuing CA"};
    EXPECT_EQ(ListedNames(), expected);
}

TEST_F(CertificateListing, ThumbprintsAreTheSha1OfTheEncodedCertificate)
{
    for (int i = 0; i < 3; ++i)
        AddWithKey("c" + std::to_string(i) + ".pem", Qualified().Issue(Profile({{"CN", "T" + std::to_string(i)}})));
    for (const CertificateInfo& certificate : Manager().GetCertificates()) {
        // The digit in the name leads back to the file: "T1" was written to c1.pem. This works for
        // up to ten certificates.
        const std::string file = "c" + std::string(1, static_cast<char>(certificate.displayName[1])) + ".pem";
        std::string output;
        ASSERT_EQ(RunTool({"openssl", "x509", "-noout", "-fingerprint", "-sha1", "-in", (Store() / file).string()}, &output),
            0)
            << output;
        std::string expected;
        // The tool prints a label, "=" and capital hex pairs with colons. Taking the hex digits
        // after "=" in lower case drops the colons and the line end, which gives the thumbprint's
        // form.
        for (char c : output.substr(output.find('=') + 1)) {
            if (std::isxdigit(static_cast<unsigned char>(c)))
                expected += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(certificate.thumbprint, expected);
        // SHA-1 gives 20 bytes, two hex digits each.
        EXPECT_EQ(certificate.thumbprint.size(), 40u);
    }
}

TEST_F(CertificateListing, ListedNamesAndValidity)
{
    AddWithKey("a.pem", Qualified().Issue(Profile({{"C", "CZ"}, {"O", "Firma, s.r.o."}, {"SERIALNUMBER", "P123456"},
                                                       {"T", "Ing."}, {"SN", "Novák"}, {"G", "Jan"}, {"CN", "Jan Novák"}},
        "20300315120000")));
    const CertificateInfo listed = Only();
    EXPECT_EQ(listed.issuer, L"CN=PostSignum Qualified CA 4, O=\"Česká pošta, s.p.\", C=CZ");
    // The text runs opposite to the order of the certificate: C was put in first and comes out
    // last. Just the value with a comma is quoted; "Ing." needs no quotes.
    EXPECT_EQ(Manager().GetCertificateName(listed.context.get(), CertificateManagerWindows::NamePart::Subject),
        L"CN=Jan Novák, G=Jan, SN=Novák, T=Ing., SERIALNUMBER=P123456, O=\"Firma, s.r.o.\", C=CZ");
    // Times count 100-nanosecond steps from 1601. 11644473600 is the number of seconds from 1601
    // to 1970, and 1577836800 is 2020-01-01 00:00 UTC in Unix time; the end, 1899806400, is
    // 2030-03-15 12:00 UTC.
    EXPECT_EQ(listed.notBefore, (1577836800LL + 11644473600LL) * 10000000LL);
    EXPECT_EQ(listed.notAfter, (1899806400LL + 11644473600LL) * 10000000LL);
    EXPECT_FALSE(Manager().IsRootOrSelfIssued(listed));
    EXPECT_TRUE(Manager().IsPostSignumIssuer(listed));

    // The issuer's own text reads back through the parser of the EAR rules.
    const DistinguishedName issuer = CertificateManagerWindows::ParseDistinguishedName(listed.issuer);
    // The quotes around the organisation are gone again and its comma has not split the value.
    EXPECT_EQ(issuer.o, L"Česká pošta, s.p.");
    EXPECT_EQ(issuer.cn, L"PostSignum Qualified CA 4");
}

TEST_F(CertificateListing, LongDisplayNamesAreCutInTheListAndWholeByThumbprint)
{
    const std::string longName(300, 'x');
    // The four bytes form one character beyond the 16-bit range, which takes two UTF-16 units. A
    // plain cut at 255 would keep half of it, so the name has to stop after 254 letters.
    const std::string astral = std::string(254, 'y') + "\xF0\x9F\x98\x80" + "zz";
    AddWithKey("a.pem", Qualified().Issue(Profile({{"CN", longName}})));
    AddWithKey("b.pem", Qualified().Issue(Profile({{"CN", astral}})));
    const std::vector<CertificateInfo> listed = Manager().GetCertificates();
    ASSERT_EQ(listed.size(), 2u);
    for (const CertificateInfo& certificate : listed) {
        const bool isLong = certificate.displayName[0] == L'x';
        // 255 UTF-16 units: the pair of the astral character would be the 255th and 256th.
        EXPECT_EQ(certificate.displayName, isLong ? std::wstring(255, L'x') : std::wstring(254, L'y'));
        // The lookup by thumbprint is not subject to the limit and returns all 300 letters, or the
        // whole name with its special character.
        EXPECT_EQ(Manager().GetCertificateNameByThumbprint(certificate.thumbprint),
            CUtils::StringUTF8ToWstring(isLong ? longName : astral));
    }
    EXPECT_EQ(TakeErr(), "");
}

TEST_F(CertificateListing, ThumbprintsAreMatchedExactly)
{
    AddWithKey("a.pem", Qualified().Issue(Profile(EarSubject())));
    const std::string thumbprint = Only().thumbprint;
    std::string upper = thumbprint;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    // A thumbprint made up of digits alone would look the same in capitals, and the lookup below
    // would then succeed and prove nothing.
    ASSERT_NE(upper, thumbprint);
    // Empties the error stream, so the comparison below sees the message of one lookup only.
    TakeErr();
    EXPECT_EQ(Manager().GetCertificateNameByThumbprint(upper), L"");
    EXPECT_EQ(TakeErr(), "No matching certificate found for thumbprint: " + upper + "\n");
    EXPECT_EQ(Manager().GetCertificateNameByThumbprint(thumbprint), L"Jan Novák");
    EXPECT_EQ(Manager().GetCertificateNameByThumbprint(""), L"");
}

TEST_F(CertificateListing, RecordsShareTheStoresCertificateUntilTheLastIsGone)
{
    AddWithKey("a.pem", Qualified().Issue(Profile(EarSubject())));
    std::vector<CertificateInfo> listed = Manager().GetCertificates();
    ASSERT_EQ(listed.size(), 1u);
    // A weak pointer watches the certificate without keeping it alive, so it tells whether another
    // owner is left.
    std::weak_ptr<const Platform::StoredCertificate> context = listed[0].context;
    const CertificateInfo copy = listed[0];
    // Destroys the listed records; from here the copy's shared pointer has to keep the certificate
    // usable.
    listed.clear();
    EXPECT_FALSE(context.expired());
    EXPECT_EQ(copy.context->DisplayName(), L"Jan Novák");
}

TEST(CertificateManagerCreate, ListsTheStoreInTheUserDataFolder)
{
    TempDir root;
    ScopedEnvironment data("KORVEX_PROGRAMDATA", root.Path().string());
    // The folder is remembered once it has been read, so it must be forgotten after the variable
    // is set and before the first use; otherwise an earlier test's folder would be returned.
    Config::ForgetUserDataDirForTests();
    const fs::path store = CertificateManagerWindows::UserStoreFolder();
    EXPECT_EQ(store, fs::path(CUtils::WstringToStringUTF8(Config::GetUserDataDir())) / "Certificates" / "MY");
    // Position 0 means the store path begins with the temporary folder, so the variable has really
    // taken effect and no real user data is read.
    EXPECT_EQ(store.string().rfind(root.Path().string(), 0), 0u);
    fs::create_directories(store);
    TestCertificateAuthority authority("Create Test CA");
    const TestCredentials credentials = authority.Issue(Profile({{"CN", "Created"}}));
    WriteFile(store / "a.pem", credentials.certificatePem + credentials.keyPem);

    // Create returns an object the caller owns; the unique_ptr deletes it.
    std::unique_ptr<CertificateManager> manager(CertificateManager::Create());
    const std::vector<CertificateInfo> listed = manager->GetCertificates();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].displayName, L"Created");
    manager.reset();
    // Forgets the temporary folder, so that later tests read the setting afresh instead of using a
    // path that is gone.
    Config::ForgetUserDataDirForTests();
}
