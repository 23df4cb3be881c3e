/*
 * Pins down the text rules that rate a certificate as an authorisation stamp (EAR), using plain
 * strings in place of a store or real certificates. The first tests pass whole subject and issuer
 * names to EvaluateCertificateEar and compare the status, the text and the details found. The
 * later ones take the rules apart: qualified issuers, chambers, member numbers, activity codes,
 * letter folding and the parsing of distinguished names. Most tests are tables in which a row
 * changes one thing, so a failing row names the rule that moved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Signing/CertificateManagerWindows.h"

namespace {

using Codes = std::vector<std::wstring>;

// The default issuer of Rate(). Its organisation contains a comma and therefore has to be quoted.
const std::wstring PostSignum = L"CN=PostSignum Qualified CA 4, O=\"Česká pošta, s.p.\", C=CZ";
// Carries each item the rating asks of a subject: a two-word name, an activity code, a member
// number, the marker and a chamber. Alone with the default issuer it reaches the top status.
const std::wstring Architect = L"CN=Jan Novák, T=autorizovaný architekt (A1), OU=01234, "
                               L"OU=Elektronické autorizační razítko, O=Česká komora architektů, C=CZ";

CertificateEarInfo Rate(const std::wstring& subject, const std::wstring& issuer = PostSignum, bool canSign = true)
{
    return CertificateManagerWindows::EvaluateCertificateEar(subject, issuer, canSign);
}

} // namespace

TEST(CertificateEarRules, RatingTable)
{
    // A person counts as named by a common name of at least two words or by given name and surname
    // together: "Novák" alone fails, "Jan Novák" passes, and "Novák" passes once G=Jan and
    // SN=Novák stand beside it.
    struct Case {
        const char* reason;
        std::wstring subject;
        std::wstring issuer;
        bool canSign;
        // 3 means nothing is missing. 2 means a chamber or the marker was found but something else
        // is lacking. 1 means neither was found, or the certificate cannot sign, however complete
        // its subject is.
        int status;
        // Lists the missing items in a fixed order, separated by commas, so a change of order
        // breaks these rows. Status 1 has no text at all: the missing items are named only once a
        // certificate looks like a stamp.
        std::wstring text;
    } cases[] = {
        {"architect's stamp from a qualified authority", Architect, PostSignum, true, 3, L"EAR kompatibilní"},
        {"no member number in a unit nor a serial number",
            L"CN=Jan Novák, T=autorizovaný architekt (A1), OU=Elektronické autorizační razítko, "
            L"O=Česká komora architektů",
            PostSignum, true, 2, L"Chybí: číslo člena"},
        {"member number from the serial number",
            L"CN=Jan Novák, SERIALNUMBER=0012345, T=(A1), OU=Elektronické autorizační razítko, "
            L"O=Česká komora architektů",
            PostSignum, true, 3, L"EAR kompatibilní"},
        {"private certificate", L"CN=Jan Novák, E=jan@example.cz", PostSignum, true, 1, L""},
        {"cannot sign", Architect, PostSignum, false, 1, L""},
        {"marker without chamber", L"CN=Jan Novák, OU=Elektronické autorizační razítko, OU=01234, T=(A1), O=Firma",
            PostSignum, true, 2, L"Chybí: komora"},
        {"single-word common name", L"CN=Novák, T=(A1), OU=01234, OU=Elektronické autorizační razítko, "
                                    L"O=Česká komora architektů",
            PostSignum, true, 2, L"Chybí: jméno autorizované osoby"},
        {"given name and surname name the person",
            L"CN=Novák, G=Jan, SN=Novák, T=(A1), OU=01234, OU=Elektronické autorizační razítko, "
            L"O=Česká komora architektů",
            PostSignum, true, 3, L"EAR kompatibilní"},
        {"engineers' chamber", L"CN=Eva Malá, T=(IP), OU=0004567, OU=Elektronické autorizační razítko, "
                               L"O=Česká komora autorizovaných inženýrů a techniků činných ve výstavbě",
            PostSignum, true, 3, L"EAR kompatibilní"},
        {"chamber without marker", L"CN=Jan Novák, O=Česká komora architektů", L"CN=Some CA", true, 2,
            L"Chybí: kvalifikovaná CA, EAR marker, číslo člena, obor činnosti"},
        {"everything missing but the marker", L"CN=Jan, OU=elektronicke AUTORIZACNI razitko", L"CN=Some CA", true, 2,
            L"Chybí: kvalifikovaná CA, komora, číslo člena, obor činnosti, jméno autorizované osoby"},
        {"an activity code that no chamber has", L"CN=Jan Novák, T=(A5), OU=01234, "
                                                 L"OU=Elektronické autorizační razítko, O=Česká komora architektů",
            PostSignum, true, 2, L"Chybí: obor činnosti"},
        {"quoted values with commas and escaped quotes",
            L"CN=\"Novák, Jan \\\"Honza\\\"\", T=\"architekt (A1), Praha\", OU=\"01234\", "
            L"OU=\"Elektronické autorizační razítko\", O=\"Česká komora architektů, Praha\"",
            PostSignum, true, 3, L"EAR kompatibilní"},
        {"keys in any case", L"cn=Novák, givenName=Jan, SURNAME=Novák, Title=(A1), SerialNumber=01234, "
                             L"ou=Elektronické autorizační razítko, o=Česká komora architektů",
            L"cn=I.CA Qualified 2 CA/RSA", true, 3, L"EAR kompatibilní"},
        {"capital accented letters", L"CN=JAN NOVÁK, T=(A1), OU=01234, OU=ELEKTRONICKÉ AUTORIZAČNÍ RAZÍTKO, "
                                     L"O=ČESKÁ KOMORA ARCHITEKTŮ",
            PostSignum, true, 3, L"EAR kompatibilní"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const CertificateEarInfo ear = Rate(c.subject, c.issuer, c.canSign);
        EXPECT_EQ(ear.status, c.status);
        EXPECT_EQ(ear.text, c.text);
    }
}

TEST(CertificateEarRules, TheFullRatingCarriesWhatItFound)
{
    const CertificateEarInfo ear = Rate(Architect);
    // The chamber is found from the O value, the member number from the first OU and the code from
    // the parentheses in T.
    EXPECT_EQ(ear.chamber, CertificateEarInfo::EArchitects);
    EXPECT_TRUE(ear.hasEarMarker);
    EXPECT_TRUE(ear.hasMemberNumber);
    EXPECT_EQ(ear.memberNumber, L"01234");
    EXPECT_EQ(ear.activityCodes, Codes{L"A1"});
    EXPECT_TRUE(ear.hasFieldOfActivity);
    EXPECT_TRUE(ear.isQualifiedCa);
    EXPECT_TRUE(ear.hasPersonName);
    EXPECT_TRUE(ear.missing.empty());

    // Without the ability to sign, the details are not filled in: the same subject and issuer that
    // gave a chamber, a marker and a qualified authority above give none here.
    const CertificateEarInfo cannotSign = Rate(Architect, PostSignum, false);
    EXPECT_EQ(cannotSign.chamber, CertificateEarInfo::ENoChamber);
    EXPECT_FALSE(cannotSign.hasEarMarker);
    EXPECT_FALSE(cannotSign.isQualifiedCa);
}

TEST(CertificateEarRules, QualifiedIssuersByTheirWordsAndPhrase)
{
    // The words count in the common name: "Korvex Qualified CA 1" passes there, while the same
    // kind of name in O fails, and so does splitting the words between CN and O. The phrase "První
    // certifikační autorita" also passes from O, but an inflected form of it does not.
    struct Case {
        std::wstring issuer;
        bool qualified;
    } cases[] = {
        {L"CN=Korvex Qualified CA 1", true},
        {L"CN=POSTSIGNUM ROOT QCA 4", true},
        {L"CN=I.CA Qualified 2 CA/RSA 02/2016", true},
        {L"CN=eIdentity Qualified CA", true},
        {L"CN=Issuing CA, O=\"První certifikační autorita, a.s.\"", true},
        {L"CN=Let's Encrypt, O=Certifikační autoritou nejsem", false},
        {L"CN=Qualified, O=PostSignum", false},
        {L"O=Korvex Qualified CA", false},
    };
    // The subject is a complete stamp that can sign, because isQualifiedCa stays false for a
    // certificate that cannot, whatever its issuer.
    for (const Case& c : cases)
        EXPECT_EQ(Rate(Architect, c.issuer).isQualifiedCa, c.qualified) << c.issuer;
}

TEST(CertificateEarRules, ChambersByTheirOrganisation)
{
    // A name needs the word for chamber as well as the profession, so "Architekti s.r.o." gives
    // none. Where both professions appear, architects win. The full official name is not required,
    // as "Komora inženýrů" shows.
    struct Case {
        std::wstring organisation;
        int chamber;
    } cases[] = {
        {L"Česká komora architektů", CertificateEarInfo::EArchitects},
        {L"Česká komora autorizovaných inženýrů a techniků činných ve výstavbě", CertificateEarInfo::EEngineers},
        {L"Komora inženýrů", CertificateEarInfo::EEngineers},
        {L"Komora architektů a inženýrů", CertificateEarInfo::EArchitects},
        {L"Architekti s.r.o.", CertificateEarInfo::ENoChamber},
    };
    // These subjects have no marker; the chamber is reported all the same.
    for (const Case& c : cases)
        EXPECT_EQ(Rate(L"CN=Jan Novák, O=\"" + c.organisation + L"\"").chamber, c.chamber) << c.organisation;
}

TEST(CertificateEarRules, MemberNumbersAreThreeToEightDigits)
{
    // The first unit made up entirely of three to eight ASCII digits wins: 12 is too short, so 123
    // is taken and 99999999 is not reached. With 123456789 too long and 1234a not numeric, the
    // serial number 00001 steps in, leading zeros kept. Full-width digits do not count, and a
    // two-digit serial number is refused like a two-digit unit.
    struct Case {
        std::wstring subject;
        std::wstring memberNumber;
    } cases[] = {
        {L"OU=12, OU=123, OU=99999999", L"123"},
        {L"OU=123456789, OU=1234a, SERIALNUMBER=00001", L"00001"},
        {L"OU=１２３, SERIALNUMBER=12", L""},
        {L"OU=Elektronické autorizační razítko, OU=98765432", L"98765432"},
    };
    // The number is filled in even for subjects that name no chamber.
    for (const Case& c : cases)
        EXPECT_EQ(Rate(c.subject).memberNumber, c.memberNumber) << c.subject;
}

TEST(CertificateEarRules, ActivityCodesAreExtractedAndOnlyTheChambersCodesAccepted)
{
    // A code is one to four ASCII letters, digits or dots between parentheses, trimmed of blanks
    // and tabs and raised to capitals. "(1.2.)" has four characters and passes, "(ABCDE)" has five
    // and does not. An opening parenthesis inside spoils the pair, and the search goes on after
    // its closing one: "((A1) (A2)" gives A2 but not A1.
    struct Case {
        const char* reason;
        std::wstring text;
        Codes extracted;
    } cases[] = {
        {"blanks around a small code", L"autorizovaný inženýr ( ip )", {L"IP"}},
        {"tabs around", L"(\tA1\t)", {L"A1"}},
        {"two codes", L"(A1)(IP)", {L"A1", L"IP"}},
        {"unknown codes are extracted", L"(A5) a (XY)", {L"A5", L"XY"}},
        {"dots and digits", L"(1.2.)", {L"1.2."}},
        {"too long", L"(ABCDE)", {}},
        {"empty", L"()", {}},
        {"blank only", L"(  )", {}},
        {"other characters", L"(A-1) (č1)", {}},
        {"unclosed", L"(A1", {}},
        {"a parenthesis inside", L"((A1)", {}},
        {"the next pair after a refused one", L"((A1) (A2)", {L"A2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CertificateManagerWindows::ExtractActivityCodes(c.text), c.extracted) << c.reason;

    // The comparison is exact, so "ip" is refused below; extraction has already raised the letters
    // by the time a code is checked.
    for (const wchar_t* code : {L"A0", L"A1", L"A2", L"A3", L"A4", L"IP", L"ID", L"IM", L"IV", L"IT", L"IE", L"IG",
             L"IS", L"IR", L"IZ", L"IU"})
        EXPECT_TRUE(CertificateManagerWindows::IsActivityCode(code)) << code;
    for (const wchar_t* code : {L"A5", L"XY", L"ip", L"I", L"IPX", L""})
        EXPECT_FALSE(CertificateManagerWindows::IsActivityCode(code)) << code;

    // Codes are gathered from the title and the units, and those no chamber has are dropped: A5
    // and XY go, IP from the title comes before A1 from the unit.
    const CertificateEarInfo ear = Rate(L"CN=Jan Novák, T=(A5)(IP), OU=( a1 ), OU=(XY)");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(ear.activityCodes, (Codes{L"IP", L"A1"}));
}

TEST(CertificateEarRules, NormalizingFoldsEveryCzechLetterAndLowersAsciiOnly)
{
    // Fifteen Czech letters in both cases fold to 30 plain lower-case ones; é and ě both become e,
    // ú and ů both become u.
    EXPECT_EQ(CertificateManagerWindows::NormalizeName(L"áÁéÉěĚíÍóÓúÚůŮýÝčČďĎňŇřŘšŠťŤžŽ"),
        L"aaeeeeiioouuuuyyccddnnrrssttzz");
    EXPECT_EQ(CertificateManagerWindows::NormalizeName(L"PŘÍLIŠ Žluťoučký KŮŇ"), L"prilis zlutoucky kun");
    // Letters of other languages keep their case and accents.
    EXPECT_EQ(CertificateManagerWindows::NormalizeName(L"ÄäÖŁĽĹ ß İ"), L"ÄäÖŁĽĹ ß İ");
    // Lowering by locale could turn Ä into ä or change İ, and names would then compare differently
    // from one machine to another.
    for (wchar_t c : std::wstring(L"ÄŁĽ€\u0130"))
        EXPECT_EQ(CertificateManagerWindows::FoldCzechLetter(c), c);
}

TEST(CertificateEarRules, ParsingKeepsEveryPairAndFillsTheFields)
{
    // Empty parts between commas are skipped, and blanks around a key are dropped. A comma inside
    // quotes belongs to the value, so "B, C" stays one unit.
    const DistinguishedName name = CertificateManagerWindows::ParseDistinguishedName(
        L"  CN = Jan Novák , ,OU=A, OU=\"B, C\" , G=Jan, givenName=Honza, X-Other=1, T=one, Title=two");
    // Blanks after "=" belong to the value; those before "," do not.
    EXPECT_EQ(name.cn, L" Jan Novák");
    EXPECT_EQ(name.organisationalUnits, (Codes{L"A", L"B, C"}));
    // G and givenName fill the same field, as do T and Title; the later one in the text wins.
    EXPECT_EQ(name.givenName, L"Honza");
    EXPECT_EQ(name.title, L"two");
    using Pair = std::pair<std::wstring, std::wstring>;
    // Nothing is lost here: pairs keep the keys as written, in text order, including repeated ones
    // and those overwritten in the fields.
    const std::vector<Pair> pairs = {{L"CN", L" Jan Novák"}, {L"OU", L"A"}, {L"OU", L"B, C"}, {L"G", L"Jan"},
        {L"givenName", L"Honza"}, {L"X-Other", L"1"}, {L"T", L"one"}, {L"Title", L"two"}};
    EXPECT_EQ(name.pairs, pairs);
}

TEST(CertificateEarRules, ValuesEndAtTheEndOfTheTextAtTheLatest)
{
    // Broken text still yields a value. A lone backslash at the end is dropped, an unclosed quote
    // takes in all that follows, so "abc, O=x" becomes the name, and text between a closing quote
    // and the next comma is ignored. A key without "=" gives an empty value.
    struct Case {
        const char* reason;
        std::wstring text;
        std::wstring cn;
    } cases[] = {
        {"trailing backslash", L"CN=abc\\", L"abc"},
        {"trailing backslash in quotes", L"CN=\"abc\\", L"abc"},
        {"unclosed quote", L"CN=\"abc, O=x", L"abc, O=x"},
        {"escaped comma", L"CN=a\\, b, O=x", L"a, b"},
        {"text after the closing quote", L"CN=\"a\" tail, O=x", L"a"},
        {"empty value at the end", L"O=x, CN=", L""},
        {"no equals sign", L"CN", L""},
        {"only a quote", L"CN=\"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CertificateManagerWindows::ParseDistinguishedName(c.text).cn, c.cn) << c.reason;
}
