// The EAR rules of certificates: how CertificateManagerWindows rates a signing
// certificate by its subject and issuer names.
#include <algorithm>
#include <exception>

#include "Library/utils.h"
#include "Signing/CertificateManagerWindows.h"
#include "Signing/EarCompliance.h"
#include "Text/AsciiCase.h"

namespace {

constexpr const wchar_t* Blanks = L" \t";
// The listed activity codes have two characters, so a bracketed text of three or four passes this
// limit in ExtractActivityCodes and is refused later by IsActivityCode.
constexpr size_t LongestActivityCode = 4;

// The base of a capital is already a lower-case letter, so folding an accented capital lowers it
// in the same step.
struct FoldedLetter {
    wchar_t letter;
    wchar_t base;
};

constexpr FoldedLetter FoldedLetters[] = {
    {L'á', L'a'}, {L'Á', L'a'}, {L'é', L'e'}, {L'É', L'e'}, {L'ě', L'e'}, {L'Ě', L'e'}, {L'í', L'i'}, {L'Í', L'i'},
    {L'ó', L'o'}, {L'Ó', L'o'}, {L'ú', L'u'}, {L'Ú', L'u'}, {L'ů', L'u'}, {L'Ů', L'u'}, {L'ý', L'y'}, {L'Ý', L'y'},
    {L'č', L'c'}, {L'Č', L'c'}, {L'ď', L'd'}, {L'Ď', L'd'}, {L'ň', L'n'}, {L'Ň', L'n'}, {L'ř', L'r'}, {L'Ř', L'r'},
    {L'š', L's'}, {L'Š', L's'}, {L'ť', L't'}, {L'Ť', L't'}, {L'ž', L'z'}, {L'Ž', L'z'},
};

constexpr const wchar_t* ActivityCodes[] = {
    L"A0", L"A1", L"A2", L"A3", L"A4", // chamber of architects
    L"IP", L"ID", L"IM", L"IV", L"IT", L"IE", L"IG", L"IS", L"IR", L"IZ", L"IU", // chamber of engineers
};

// The comparison is exact, so callers pass a text that went through NormalizeName, and the part
// must be written in lower case without accents or it can never match.
bool NameContains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

std::wstring TrimEnd(const std::wstring& text)
{
    const size_t last = text.find_last_not_of(Blanks);
    return last == std::wstring::npos ? std::wstring() : text.substr(0, last + 1);
}

// Reads from `at` up to `stop` (or the end of the text), a backslash taking the
// character after it literally; `at` is left on the stop or at the end.
std::wstring ReadEscaped(const std::wstring& text, size_t& at, wchar_t stop)
{
    std::wstring value;
    while (at < text.size() && text[at] != stop) {
        // The backslash is dropped and the character after it kept, so "a\,b" read up to a comma
        // gives "a,b". A lone backslash at the end of the text ends the value and is dropped as
        // well.
        if (text[at] == L'\\' && ++at == text.size())
            break;
        value += text[at++];
    }
    return value;
}

// The value that begins at `at`; `at` is left after the comma that ends it, or at
// the end of the text.
std::wstring ReadValue(const std::wstring& text, size_t& at)
{
    std::wstring value;
    if (at < text.size() && text[at] == L'"') {
        ++at;
        value = ReadEscaped(text, at, L'"');
        // Whatever stands between the closing quote and the next comma is skipped. Without a
        // further comma, or without a closing quote, find gives npos, which min turns into the end
        // of the text.
        at = std::min(text.find(L',', at), text.size());
    } else {
        // Blanks are trimmed after the escapes are resolved, so an escaped blank at the end goes
        // too; a quoted value keeps its blanks.
        value = TrimEnd(ReadEscaped(text, at, L','));
    }
    if (at < text.size())
        ++at;
    return value;
}

// A repeated key overwrites the earlier value, except for "ou", whose values are all collected in
// order. An unknown key is ignored here but still reaches the pairs in ParseDistinguishedName.
void StoreField(DistinguishedName& name, const std::wstring& normalizedKey, const std::wstring& value)
{
    if (normalizedKey == L"cn")
        name.cn = value;
    else if (normalizedKey == L"o")
        name.o = value;
    else if (normalizedKey == L"ou")
        name.organisationalUnits.push_back(value);
    else if (normalizedKey == L"t" || normalizedKey == L"title")
        name.title = value;
    else if (normalizedKey == L"serialnumber")
        name.serialNumber = value;
    else if (normalizedKey == L"g" || normalizedKey == L"givenname")
        name.givenName = value;
    else if (normalizedKey == L"sn" || normalizedKey == L"surname")
        name.surname = value;
}

// Lower-case letters do not count, so the text must be put in upper case before this test.
bool IsCodeCharacter(wchar_t c)
{
    return c == L'.' || (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z');
}

bool IsQualifiedIssuer(const DistinguishedName& issuer)
{
    const std::wstring cn = CertificateManagerWindows::NormalizeName(issuer.cn);
    return NameContains(cn, L"qualified ca") || NameContains(cn, L"postsignum") || NameContains(cn, L"i.ca")
        || NameContains(cn, L"eidentity")
        || NameContains(CertificateManagerWindows::NormalizeName(issuer.o), L"certifikacni autorita");
}

// Case and accents do not matter: "Česká komora architektů" is compared as "ceska komora
// architektu". The architects are tested first and win if both names occur.
int ChamberOf(const DistinguishedName& subject)
{
    const std::wstring o = CertificateManagerWindows::NormalizeName(subject.o);
    if (NameContains(o, L"komora architektu"))
        return CertificateEarInfo::EArchitects;
    if (NameContains(o, L"komora autorizovanych inzenyru") || NameContains(o, L"komora inzenyru"))
        return CertificateEarInfo::EEngineers;
    return CertificateEarInfo::ENoChamber;
}

bool HasEarMarker(const DistinguishedName& subject)
{
    return std::any_of(subject.organisationalUnits.begin(), subject.organisationalUnits.end(),
        [](const std::wstring& unit) {
            return NameContains(CertificateManagerWindows::NormalizeName(unit), L"elektronicke autorizacni razitko");
        });
}

// 3 to 8 ASCII digits; the digits are one byte each in UTF-8.
bool IsMemberNumberText(const std::wstring& text)
{
    return IsMemberNumber(CUtils::WstringToStringUTF8(text));
}

void FindMemberNumber(const DistinguishedName& subject, CertificateEarInfo& ear)
{
    // The first unit that consists wholly of a member number wins; the subject's serial number is
    // the fallback when no unit qualifies.
    const auto unit =
        std::find_if(subject.organisationalUnits.begin(), subject.organisationalUnits.end(), IsMemberNumberText);
    if (unit != subject.organisationalUnits.end())
        ear.memberNumber = *unit;
    else if (IsMemberNumberText(subject.serialNumber))
        ear.memberNumber = subject.serialNumber;
    ear.hasMemberNumber = !ear.memberNumber.empty();
}

void AddActivityCodes(const std::wstring& text, CertificateEarInfo& ear)
{
    // The codes belong to a temporary vector that lives as long as the loop, so each accepted one
    // can be moved out. A code found in both the title and a unit is stored twice.
    for (std::wstring& code : CertificateManagerWindows::ExtractActivityCodes(text)) {
        if (CertificateManagerWindows::IsActivityCode(code))
            ear.activityCodes.push_back(std::move(code));
    }
}

// Given name and surname, or a common name of more than one word (words are
// separated by blanks, tabs, commas and full stops).
bool HasPersonName(const DistinguishedName& subject)
{
    if (!subject.givenName.empty() && !subject.surname.empty())
        return true;
    const wchar_t* separators = L" \t,.";
    int words = 0;
    // After the last word find_first_of gives npos, and a search from npos finds nothing, which
    // ends the loop. "Ing. Jan Novák" counts as three words, "Novák" as one.
    for (size_t at = subject.cn.find_first_not_of(separators); at != std::wstring::npos;
         at = subject.cn.find_first_not_of(separators, subject.cn.find_first_of(separators, at)))
        ++words;
    return words > 1;
}

// Expects the flags and the chamber to be filled in already. A chamber or the stamp's marker is
// enough to treat the certificate as an EAR one; with neither, the text stays empty whatever else
// was found.
void Decide(CertificateEarInfo& ear)
{
    const bool chamber = ear.chamber != CertificateEarInfo::ENoChamber;
    if (chamber && ear.hasEarMarker && ear.hasMemberNumber && ear.hasFieldOfActivity && ear.isQualifiedCa
        && ear.hasPersonName) {
        ear.status = CertificateEarInfo::ECompatible;
        ear.text = L"EAR kompatibilní";
        return;
    }
    if (!chamber && !ear.hasEarMarker) {
        ear.status = CertificateEarInfo::ENotEar;
        return;
    }
    // The order here is the order in which the missing parts appear in the text.
    const std::pair<bool, const wchar_t*> parts[] = {
        {!ear.isQualifiedCa, L"kvalifikovaná CA"},
        {!chamber, L"komora"},
        {!ear.hasEarMarker, L"EAR marker"},
        {!ear.hasMemberNumber, L"číslo člena"},
        {!ear.hasFieldOfActivity, L"obor činnosti"},
        {!ear.hasPersonName, L"jméno autorizované osoby"},
    };
    for (const auto& [isMissing, part] : parts) {
        if (isMissing)
            ear.missing.emplace_back(part);
    }
    // At least one part is missing at this point, since a complete set returned above. With the
    // marker present but no chamber or member number, the text is "Chybí: komora, číslo člena".
    ear.status = CertificateEarInfo::EIncomplete;
    ear.text = L"Chybí: ";
    for (size_t i = 0; i < ear.missing.size(); ++i)
        ear.text += (i == 0 ? L"" : L", ") + ear.missing[i];
}

} // namespace

wchar_t CertificateManagerWindows::FoldCzechLetter(wchar_t letter)
{
    for (const FoldedLetter& folded : FoldedLetters) {
        if (folded.letter == letter)
            return folded.base;
    }
    return letter;
}

std::wstring CertificateManagerWindows::NormalizeName(const std::wstring& text)
{
    std::wstring normalized;
    normalized.reserve(text.size());
    for (wchar_t c : text)
        normalized += AsciiLower(FoldCzechLetter(c));
    return normalized;
}

DistinguishedName CertificateManagerWindows::ParseDistinguishedName(const std::wstring& text)
{
    DistinguishedName name;
    size_t at = 0;
    // Skipping commas along with blanks passes over empty parts, as in "CN=a,,O=b".
    while ((at = text.find_first_not_of(L" \t,", at)) != std::wstring::npos) {
        const size_t equals = text.find(L'=', at);
        // A remainder without an equals sign ends the parsing; the pairs read so far are kept.
        if (equals == std::wstring::npos)
            break;
        std::wstring key = TrimEnd(text.substr(at, equals - at));
        at = equals + 1;
        std::wstring value = ReadValue(text, at);
        // This must come before the pair is stored, because the next line moves the key and value
        // away.
        StoreField(name, NormalizeName(key), value);
        name.pairs.emplace_back(std::move(key), std::move(value));
    }
    return name;
}

// Gives bracketed texts that have the form of a code, known or not: "Stavby ( ip ) (dozor)" yields
// "IP", as "DOZOR" is too long. An unclosed bracket ends the search.
std::vector<std::wstring> CertificateManagerWindows::ExtractActivityCodes(const std::wstring& text)
{
    std::vector<std::wstring> codes;
    for (size_t open = text.find(L'('); open != std::wstring::npos;) {
        const size_t close = text.find(L')', open + 1);
        if (close == std::wstring::npos)
            break;
        std::wstring code = CUtils::Trim(text.substr(open + 1, close - open - 1), Blanks);
        std::transform(code.begin(), code.end(), code.begin(), AsciiUpper<wchar_t>);
        if (!code.empty() && code.size() <= LongestActivityCode && std::all_of(code.begin(), code.end(), IsCodeCharacter))
            codes.push_back(std::move(code));
        open = text.find(L'(', close + 1);
    }
    return codes;
}

// The comparison is exact, so the code must be in upper case and trimmed, as ExtractActivityCodes
// returns it.
bool CertificateManagerWindows::IsActivityCode(const std::wstring& code)
{
    return std::any_of(std::begin(ActivityCodes), std::end(ActivityCodes),
        [&](const wchar_t* known) { return code == known; });
}

CertificateEarInfo CertificateManagerWindows::EvaluateCertificateEar(const std::wstring& subject,
    const std::wstring& issuer, bool canSign)
{
    CertificateEarInfo ear;
    if (!canSign) {
        ear.status = CertificateEarInfo::ENotEar;
        return ear;
    }
    try {
        const DistinguishedName subjectName = ParseDistinguishedName(subject);
        ear.isQualifiedCa = IsQualifiedIssuer(ParseDistinguishedName(issuer));
        ear.chamber = ChamberOf(subjectName);
        ear.hasEarMarker = HasEarMarker(subjectName);
        FindMemberNumber(subjectName, ear);
        AddActivityCodes(subjectName.title, ear);
        for (const std::wstring& unit : subjectName.organisationalUnits)
            AddActivityCodes(unit, ear);
        ear.hasFieldOfActivity = !ear.activityCodes.empty();
        ear.hasPersonName = HasPersonName(subjectName);
        // Comes last because it reads the fields set above.
        Decide(ear);
    } catch (const std::exception&) {
        // Overwrites a status that Decide may have set before building the text threw. Fields
        // filled before the exception keep their values, so the status has to be checked first.
        ear.status = CertificateEarInfo::EEvaluationFailed;
    }
    return ear;
}
