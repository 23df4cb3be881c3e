/*
 * Rates a signature in two stages: three flags about the signature itself, then the texts of the
 * certificate's subject. EvaluateEarCompliance stops at the first flag that is false; otherwise
 * ReadSubject copies the texts into the result, FindMarks derives the marks from them, and the
 * combination of marks picks the status. BuildEarWarningText works from the same flags and marks,
 * so it needs a result that has been through the evaluation.
 */
#include "Signing/EarCompliance.h"

#include <json/value.h>

#include <algorithm>

#include "Text/AsciiCase.h"

namespace {

// Bytes from this value up lead a two-byte (or longer) UTF-8 sequence of the
// accented letters; they and the byte after them are dropped.
constexpr unsigned char FirstDroppedLead = 195;
constexpr size_t ShortestMemberNumber = 3;
constexpr size_t LongestMemberNumber = 8;

bool UnitContains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// A member of the described type: absent (or, for texts and objects, null) gives
// the default; any other type is the JSON library's logic error.
bool BoolMember(const Json::Value& object, const char* name)
{
    if (!object.isMember(name))
        return false;
    const Json::Value& value = object[name];
    if (!value.isBool())
        Json::throwLogicError(std::string("SignatureResult member is not a bool: ") + name);
    return value.asBool();
}

std::string Text(const Json::Value& value, const char* name)
{
    if (!value.isString())
        Json::throwLogicError(std::string("SignatureResult member is not a text: ") + name);
    return value.asString();
}

std::string SubjectText(const Json::Value& object, const char* name)
{
    // Reading an absent name from a const value yields null and adds nothing, so absent and null
    // both end as an empty text.
    const Json::Value& value = object[name];
    return value.isNull() ? std::string() : Text(value, name);
}

void ReadSubject(const Json::Value& signatureResult, EarComplianceResult& result)
{
    const Json::Value& subject = signatureResult["subject"];
    if (subject.isNull())
        return;
    if (!subject.isObject())
        Json::throwLogicError("SignatureResult member is not an object: subject");
    result.organisation = SubjectText(subject, "O");
    result.serialNumber = SubjectText(subject, "serialNumber");
    result.title = SubjectText(subject, "title");
    const Json::Value& units = subject["OU"];
    // Units in any form but an array are passed over without an error, whereas an element of the
    // array that is not a text throws.
    if (!units.isArray())
        return;
    for (const Json::Value& unit : units)
        result.organisationalUnits.push_back(Text(unit, "OU"));
}

bool IsEarMarker(const std::string& normalizedUnit)
{
    // The parts are cut short to fit text whose accented letters are gone: "Elektronické
    // autorizační razítko" arrives as "elektronick autorizan raztko" and contains all three.
    return UnitContains(normalizedUnit, "elektronick") && UnitContains(normalizedUnit, "autoriz")
        && UnitContains(normalizedUnit, "raz");
}

void FindMarks(EarComplianceResult& result)
{
    const std::string organisation = NormalizeAsciiLower(result.organisation);
    result.isCka = UnitContains(organisation, "architekt");
    result.isCkait = UnitContains(organisation, "technik") || UnitContains(organisation, "stavb");
    result.hasMemberNumber = IsMemberNumber(result.serialNumber);
    result.hasFieldOfActivity = HasFieldOfActivity(NormalizeAsciiLower(result.title));
    // Marks add up over the units, so the stamp, the number and the field may each come from a
    // different one. A mark already found in the serial number or the title is never taken back.
    for (const std::string& unit : result.organisationalUnits) {
        const std::string normalized = NormalizeAsciiLower(unit);
        result.hasEarMarker = result.hasEarMarker || IsEarMarker(normalized);
        result.hasMemberNumber = result.hasMemberNumber || IsMemberNumber(unit);
        result.hasFieldOfActivity = result.hasFieldOfActivity || HasFieldOfActivity(normalized);
    }
}

EarComplianceResult Rated(EarComplianceResult result, int status, const char* text)
{
    result.status = status;
    result.statusText = text;
    return result;
}

} // namespace

std::string NormalizeAsciiLower(const std::string& text)
{
    std::string normalized;
    normalized.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // Skips the lead byte here and the byte after it through the loop's own step: "Česká
        // komora architektů" becomes "esk komora architekt". A lead byte in last place has no
        // follower and is kept.
        if (byte >= FirstDroppedLead && i + 1 < text.size()) {
            ++i;
            continue;
        }
        normalized += AsciiLower(text[i]);
    }
    return normalized;
}

bool IsMemberNumber(const std::string& text)
{
    // "01234" passes; "12" is too short, and "ID123" fails on its letters.
    return text.size() >= ShortestMemberNumber && text.size() <= LongestMemberNumber
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasFieldOfActivity(const std::string& normalizedText)
{
    // The codes have no closing parenthesis, so longer ones match by their beginning: "(IP00)",
    // normalised to "(ip00)", is found by "(ip". The text must already be lowered.
    for (const char* field : {"architekt", "stavba", "pozarni", "(a1", "(a2", "(ps", "(ip"}) {
        if (UnitContains(normalizedText, field))
            return true;
    }
    return false;
}

EarComplianceResult EvaluateEarCompliance(const Json::Value& signatureResult)
{
    EarComplianceResult result;
    // All three flags are read before any is judged, so a wrongly typed one throws even when the
    // signature is invalid.
    result.signatureValid = BoolMember(signatureResult, "signatureValid");
    result.isQualifiedSignature = BoolMember(signatureResult, "isQualifiedSignature");
    result.hasQualifiedTimestamp = BoolMember(signatureResult, "hasQualifiedTimestamp");
    if (!result.signatureValid)
        return Rated(result, EarComplianceResult::ENotCompliant, "INVALID_SIGNATURE");
    if (!result.isQualifiedSignature)
        return Rated(result, EarComplianceResult::ENotCompliant, "NOT_QUALIFIED_SIGNATURE");
    if (!result.hasQualifiedTimestamp)
        return Rated(result, EarComplianceResult::ENotCompliant, "NO_QUALIFIED_TIMESTAMP");

    // A signature refused above never gets here, so its result has empty subject texts and no
    // marks.
    ReadSubject(signatureResult, result);
    FindMarks(result);
    const bool chamber = result.isCka || result.isCkait;
    // The stricter pattern must be tested first, since whatever meets it also meets the weaker
    // one. A stamp unit, the number "01234" and a chamber give a weak match; a title with "(A1)"
    // makes it strong.
    if (result.hasEarMarker && result.hasMemberNumber && result.hasFieldOfActivity && chamber)
        return Rated(result, EarComplianceResult::EStrongMatch, "MATCH_STRONG_PATTERN");
    if (result.hasEarMarker && result.hasMemberNumber && chamber)
        return Rated(result, EarComplianceResult::EWeakMatch, "MATCH_WEAK_PATTERN");
    if (!result.hasEarMarker && !chamber)
        return Rated(result, EarComplianceResult::ENotCompliant, "NOT_EAR_CERTIFICATE");
    // What remains has a stamp unit or a chamber but not enough for a match, such as a chamber's
    // certificate without the stamp unit.
    return Rated(result, EarComplianceResult::EPartialMatch, "PARTIAL_MATCH");
}

// Names one shortcoming, the first in the order tested, so a certificate lacking both the stamp
// unit and the number is reported for the stamp unit.
std::wstring BuildEarWarningText(const EarComplianceResult& result, const std::wstring& /*fileName*/)
{
    if (!result.isQualifiedSignature)
        return L"Chybí kvalifikovaný podpis";
    if (!result.hasEarMarker && !result.isCka && !result.isCkait)
        return L"Chybí certifikát z České komory architektů nebo inženýrů";
    if (!result.hasEarMarker)
        return L"Chybí marker EAR";
    if (!result.hasMemberNumber)
        return L"Chybí číslo člena";
    // With the stamp unit, the number and the field all present, a partial match can only lack the
    // chamber, so the text stays general.
    if (result.hasFieldOfActivity)
        return L"Chybí požadavky pro EAR";
    return L"Chybí obor činnosti";
}
