// The EAR rating of a certificate from its subject and issuer texts, which come
// from certificates of the user's store: whatever the texts hold, parsing stops at
// their end, nothing throws, and the rating is one the rules can give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Signing/CertificateManagerWindows.h"
#include "Text/TextConversions.h"
#include "support/FuzzDataRoot.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every value is a piece of the text, less its escapes and quotes.
void CheckParsed(const std::wstring& text)
{
    const DistinguishedName name = CertificateManagerWindows::ParseDistinguishedName(text);
    size_t used = 0;
    for (const auto& [key, value] : name.pairs)
        used += key.size() + value.size() + 1;
    Require(used <= text.size());
    for (const std::wstring& code : CertificateManagerWindows::ExtractActivityCodes(text))
        Require(!code.empty() && code.size() <= 4);
}

void CheckRating(const CertificateEarInfo& ear, bool canSign)
{
    Require(ear.status >= CertificateEarInfo::ENotEar && ear.status <= CertificateEarInfo::ECompatible);
    if (!canSign)
        Require(ear.status == CertificateEarInfo::ENotEar && ear.text.empty());
    if (ear.status == CertificateEarInfo::ECompatible)
        Require(ear.text == L"EAR kompatibilní" && ear.missing.empty());
    if (ear.status == CertificateEarInfo::EIncomplete)
        Require(!ear.missing.empty() && ear.text.rfind(L"Chybí: ", 0) == 0);
    for (const std::wstring& code : ear.activityCodes)
        Require(CertificateManagerWindows::IsActivityCode(code));
    Require(ear.hasMemberNumber == !ear.memberNumber.empty());
}

} // namespace

// The first byte's low bit is the can-sign flag; the rest is the subject, then
// after a line feed the issuer, as UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDataRoot();
    if (size == 0)
        return 0;
    const bool canSign = (data[0] & 1) != 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t split = rest.find('\n');
    const std::wstring subject = CTextConversions::StringUTF8ToWstring(rest.substr(0, split));
    const std::wstring issuer =
        split == std::string::npos ? std::wstring() : CTextConversions::StringUTF8ToWstring(rest.substr(split + 1));
    CheckParsed(subject);
    CheckParsed(issuer);
    CheckRating(CertificateManagerWindows::EvaluateCertificateEar(subject, issuer, canSign), canSign);
    return 0;
}
