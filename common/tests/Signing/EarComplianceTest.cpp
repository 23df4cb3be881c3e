/*
 * Rates the JSON result of a signature verification as an architect's or engineer's authorisation
 * stamp and checks the Czech warning that goes with the rating. Signed puts a subject behind three
 * true flags so that the rating gets as far as the subject, and Parse turns the text into the
 * value the evaluator takes. Text normalisation and the two pattern checks are also called
 * directly. The tests share no changing state, so their order is free.
 */
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <string>

#include "Signing/EarCompliance.h"

namespace {

Json::Value Parse(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
    return value;
}

// A valid, qualified, time-stamped signature with the subject given.
std::string Signed(const std::string& subject)
{
    // The text ends right after the subject key, so the argument must be one complete JSON value.
    // It need not be an object: a later test passes a quoted string to get a subject of the wrong
    // type.
    return R"({"signatureValid": true, "isQualifiedSignature": true, "hasQualifiedTimestamp": true, "subject": )"
        + subject + "}";
}

// Shared by two outcomes of status 2. In the case without a time stamp the subject does name the
// chamber, yet the rating ends before the subject counts, so the warning still reports the chamber
// as missing.
const std::wstring ChamberWarning = L"Chybí certifikát z České komory architektů nebo inženýrů";

TEST(EarComplianceTest, RatesSignaturesAndWarnsAsTheRulesSay)
{
    struct Case {
        const char* why;
        std::string json;
        int status;
        const char* statusText;
        // The warning of a valid signature rated 2 or 3; none otherwise.
        std::wstring warning;
    };
    // The raw strings with the delimiter j hold a value such as "A1 (architektura)", whose closing
    // parenthesis and quote would end a plain raw string too early.
    const Case cases[] = {
        {"marker, member number, chamber and field of activity",
            Signed(R"j({"O": "Česká komora architektů", "OU": ["Elektronické autorizační razítko", "01234", "A1 (architektura)"]})j"),
            0, "MATCH_STRONG_PATTERN", L""},
        {"no field of activity", Signed(R"({"O": "Česká komora architektů", "title": "", "OU": ["Elektronické autorizační razítko", "01234"]})"),
            1, "MATCH_WEAK_PATTERN", L""},
        {"no qualified time stamp: the later flags stay false",
            R"({"signatureValid": true, "isQualifiedSignature": true, "subject": {"O": "Česká komora architektů"}})", 2,
            "NO_QUALIFIED_TIMESTAMP", ChamberWarning},
        {"a private person's certificate", Signed(R"({"O": "Jan Novák", "OU": ["Osobní"]})"), 2, "NOT_EAR_CERTIFICATE",
            ChamberWarning},
        {"marker and member number, neither chamber nor field",
            Signed(R"({"O": "Soukromá s.r.o.", "OU": ["Elektronické autorizační razítko", "123"]})"), 3, "PARTIAL_MATCH",
            L"Chybí obor činnosti"},
        {"marker, member number and field, no chamber",
            Signed(R"j({"O": "Soukromá s.r.o.", "OU": ["Elektronické autorizační razítko", "123", "A1 (architektura)"]})j"), 3,
            "PARTIAL_MATCH", L"Chybí požadavky pro EAR"},
        {"chamber of engineers, no marker", Signed(R"({"O": "Česká komora autorizovaných inženýrů a techniků činných ve výstavbě"})"),
            3, "PARTIAL_MATCH", L"Chybí marker EAR"},
        {"marker without member number", Signed(R"({"O": "ČKAIT", "OU": ["Elektronický autorizační razítko stavby"]})"), 3,
            "PARTIAL_MATCH", L"Chybí číslo člena"},
        {"not qualified", R"({"signatureValid": true, "subject": {"O": "Česká komora architektů"}})", 2,
            "NOT_QUALIFIED_SIGNATURE", L"Chybí kvalifikovaný podpis"},
        {"not valid", R"({"isQualifiedSignature": true, "hasQualifiedTimestamp": true})", 2, "INVALID_SIGNATURE", L""},
        {"OU that is not an array is not read", Signed(R"({"O": "Česká komora architektů", "serialNumber": "4567", "OU": "Elektronické autorizační razítko"})"),
            3, "PARTIAL_MATCH", L"Chybí marker EAR"},
        {"member number in the serial number, field in the title",
            Signed(R"({"O": "Česká komora architektů", "serialNumber": "4567", "title": "Ing. arch., architektura", "OU": ["Elektronické autorizační razítko"]})"),
            0, "MATCH_STRONG_PATTERN", L""},
        {"nine digits are no member number",
            Signed(R"({"O": "Česká komora architektů", "OU": ["Elektronické autorizační razítko", "123456789"]})"), 3,
            "PARTIAL_MATCH", L"Chybí číslo člena"},
    };
    for (const Case& c : cases) {
        const EarComplianceResult result = EvaluateEarCompliance(Parse(c.json));
        EXPECT_EQ(result.status, c.status) << c.why;
        EXPECT_EQ(result.statusText, c.statusText) << c.why;
        // Status 2 and 3 lie above EWeakMatch. The invalid signature has status 2 as well but
        // expects no text, hence the check of signatureValid.
        const bool warned = result.signatureValid && result.status > EarComplianceResult::EWeakMatch;
        EXPECT_EQ(warned ? BuildEarWarningText(result, L"a.pdf") : L"", c.warning) << c.why;
    }
}

TEST(EarComplianceTest, KeepsTheSubjectAndTheInputFlags)
{
    const EarComplianceResult result = EvaluateEarCompliance(Parse(
        Signed(R"({"O": "Česká komora architektů", "serialNumber": "S1", "title": "T", "OU": ["x", "01234"]})")));
    EXPECT_TRUE(result.signatureValid && result.isQualifiedSignature && result.hasQualifiedTimestamp);
    EXPECT_EQ(result.organisation, "Česká komora architektů");
    EXPECT_EQ(result.serialNumber, "S1");
    EXPECT_EQ(result.title, "T");
    EXPECT_EQ(result.organisationalUnits, (std::vector<std::string>{"x", "01234"}));
    EXPECT_TRUE(result.isCka);
    EXPECT_FALSE(result.isCkait);
    EXPECT_TRUE(result.hasMemberNumber);
    EXPECT_FALSE(result.hasEarMarker);

    // An invalid signature ends the rating before the subject is read, so even a chamber's name
    // leaves no trace in the result.
    const EarComplianceResult early = EvaluateEarCompliance(Parse(R"({"signatureValid": false, "subject": {"O": "Česká komora architektů"}})"));
    EXPECT_TRUE(early.organisation.empty());
    EXPECT_FALSE(early.isCka);
}

TEST(EarComplianceTest, MembersOfTheWrongTypeAreLogicErrors)
{
    // jsoncpp's own conversions would turn 5 into "5" and 1 into true, so these cases throw only
    // if the evaluator insists on the exact type.
    for (const std::string& json : {Signed(R"({"O": 5})"), Signed(R"({"OU": ["a", 5]})"), Signed(R"("text")"),
             std::string(R"({"signatureValid": "yes"})"), std::string(R"({"signatureValid": true, "isQualifiedSignature": 1})")})
        EXPECT_THROW(EvaluateEarCompliance(Parse(json)), Json::LogicError) << json;
    // Members that are not reached are not read.
    EXPECT_NO_THROW(EvaluateEarCompliance(Parse(R"({"signatureValid": false, "subject": {"O": 5}})")));
}

TEST(EarComplianceTest, NormalisationLowersAsciiAndDropsAccentedLetters)
{
    // Accented letters vanish instead of losing their accent, so a pattern compared with the
    // result has to be spelled the same way: "výstavbě" is matched as "vstavb".
    EXPECT_EQ(NormalizeAsciiLower("Česká komora architektů"), "esk komora architekt");
    EXPECT_EQ(NormalizeAsciiLower("výstavbě"), "vstavb");
    EXPECT_EQ(NormalizeAsciiLower("ČKAIT Brno"), "kait brno");
    // A lone lead byte at the end and, below, a no-break space stay as they are: not every byte
    // outside ASCII is dropped.
    EXPECT_EQ(NormalizeAsciiLower("AB\xC3"), "ab\xC3");
    EXPECT_EQ(NormalizeAsciiLower("\xC2\xA0X"), "\xC2\xA0x");
    EXPECT_EQ(NormalizeAsciiLower(""), "");
}

TEST(EarComplianceTest, MemberNumbersAndFieldsOfActivity)
{
    for (const char* number : {"123", "01234", "12345678"})
        EXPECT_TRUE(IsMemberNumber(number)) << number;
    // Three to eight ASCII digits make a number; a space, a letter or fullwidth digits anywhere in
    // the text rule it out.
    for (const char* other : {"12", "123456789", "12a4", " 1234", "", "１２３"})
        EXPECT_FALSE(IsMemberNumber(other)) << other;
    for (const char* field : {"architektura", "pozemni stavba", "pozarni bezpecnost", "(a1)", "(ps 3)", "obor (ip x)"})
        EXPECT_TRUE(HasFieldOfActivity(field)) << field;
    // The short codes count in parentheses, as "(a1)" above, and not as bare letters. The inputs
    // are lower case already, the form that normalisation yields.
    for (const char* other : {"", "statika", "a1", "ps"})
        EXPECT_FALSE(HasFieldOfActivity(other)) << other;
}

} // namespace
