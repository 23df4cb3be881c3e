/*
 * Lists the certificates of a store folder, rates and orders them, and lets the user choose one.
 * GetCertificates opens the store anew, MakeRecord turns each entry into a record or drops it, and
 * the records are then filtered and sorted. SelectCertificate hands that list to
 * ShowSelectionDialog, which keeps it in m_certificates while the dialog calls back
 * ConfirmDialogChoice to set m_selectedIndex; a process-wide mutex covers both members for the
 * length of the dialog. The look-up by thumbprint uses the same listing, so a certificate filtered
 * out there is not found either.
 */
#include "Signing/CertificateManagerWindows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "Config/Config.h"
#include "Crypto/Sha1.h"
#include "Library/utils.h"
#include "Platform/CertificateStore.h"
#include "Platform/SystemClock.h"

namespace {

// The display name was read into a buffer of 256 UTF-16 units with its
// terminating zero: longer names are cut to 255 units (never inside a pair).
constexpr size_t DisplayNameUnits = 255;
constexpr unsigned char SigningKeyUsage = 63; // a first byte above it has digital signature or non-repudiation

// One chooser at a time in the process: the dialog was modal and kept its list
// view in one process-wide place.
std::mutex g_selectionMutex;

bool IssuerContains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

// Counts UTF-16 units while walking wide characters: one above 0xFFFF needs a surrogate pair and
// counts as two. After 254 plain characters such a one would make 256, so the loop stops with 254
// kept; a plain one makes 255 and still fits.
std::wstring CutToDisplayBuffer(const std::wstring& name)
{
    size_t units = 0;
    size_t kept = 0;
    while (kept < name.size()) {
        const size_t width = static_cast<unsigned long>(name[kept]) > 0xFFFF ? 2 : 1;
        if (units + width > DisplayNameUnits)
            break;
        units += width;
        ++kept;
    }
    return name.substr(0, kept);
}

// The chain reason that lowers an EAR-compatible rating, in the order of their
// weight; time and revocation are named whole, the others as what is missing.
void ApplyChainProblems(unsigned problems, CertificateEarInfo& ear)
{
    using namespace Platform;
    ear.status = CertificateEarInfo::EIncomplete;
    // An expired certificate that is also revoked is reported as expired only.
    if (problems & (ChainNotTimeValid | ChainRevoked)) {
        ear.text = (problems & ChainNotTimeValid) ? L"certifikát je expirovaný" : L"certifikát je odvolaný";
        ear.missing.push_back(ear.text);
        return;
    }
    // Stands for a non-zero value with none of the bits tested below. One reason is named, the
    // first that matches: an untrusted root together with an unknown revocation state gives
    // "Chybí: důvěryhodná CA".
    const wchar_t* reason = L"platný řetězec důvěry";
    if (problems & ChainUntrustedRoot)
        reason = L"důvěryhodná CA";
    else if (problems & ChainPartial)
        reason = L"úplný řetězec důvěry";
    else if (problems & ChainRevocationUnknown)
        reason = L"ověřitelný status odvolání";
    ear.missing.emplace_back(reason);
    ear.text = std::wstring(L"Chybí: ") + reason;
}

std::wstring NotEarQuestion(const CertificateEarInfo& ear)
{
    std::wstring text =
        L"Vybraný certifikát nevypadá jako autorizační razítko (EAR) České komory architektů ani ČKAIT.\n\n";
    if (!ear.text.empty())
        text += L"Detail: " + ear.text + L"\n\n";
    return text
        + L"Stavební úřad pravděpodobně podpis odmítne jako neplatný (verifikátor ISSŘ vyžaduje EAR podle § 13 zák. "
          L"360/1992 Sb.).\n\nOpravdu chcete tento certifikát použít?";
}

} // namespace

CertificateManagerWindows::CertificateManagerWindows()
    : CertificateManagerWindows(UserStoreFolder(), std::cout, std::cerr)
{
}

// The streams are held by reference, so they must outlive the manager.
CertificateManagerWindows::CertificateManagerWindows(const std::filesystem::path& storeFolder, std::ostream& out,
    std::ostream& err)
    : m_storeFolder(storeFolder)
    , m_out(out)
    , m_err(err)
{
}

std::filesystem::path CertificateManagerWindows::UserStoreFolder()
{
    return std::filesystem::path(CUtils::WstringToStringUTF8(Config::GetUserDataDir())) / "Certificates" / "MY";
}

// ---- Listing ----------------------------------------------------------------

std::vector<CertificateInfo> CertificateManagerWindows::GetCertificates()
{
    Platform::CertificateStore store(m_storeFolder, m_err);
    std::vector<CertificateInfo> certificates;
    for (const std::shared_ptr<const Platform::StoredCertificate>& certificate : store.Certificates()) {
        if (std::optional<CertificateInfo> record = MakeRecord(store, certificate))
            certificates.push_back(std::move(*record));
    }
    // The issuer is read from the finished records, so the certificates dropped here have already
    // been rated and have written their diagnostics.
    std::erase_if(certificates, [](const CertificateInfo& c) { return IssuerContains(c.issuer, L"DO_NOT_TRUST"); });
    // Only a stable sort keeps the store's order among equals. Comparing records of a PostSignum
    // issuer calls CanSignDocuments again, so its lines can appear on m_out during the sort too.
    std::stable_sort(certificates.begin(), certificates.end(),
        [this](const CertificateInfo& a, const CertificateInfo& b) { return CompareCertificates(a, b); });
    return certificates;
}

// The order of the steps matters: CheckChain reads the context from the record, and the rating
// takes the signing flag and the issuer, so these are set first. An empty result makes
// GetCertificates leave the entry out.
std::optional<CertificateInfo> CertificateManagerWindows::MakeRecord(Platform::CertificateStore& store,
    const std::shared_ptr<const Platform::StoredCertificate>& certificate)
{
    CertificateInfo record;
    record.context = certificate;
    record.displayName = CutToDisplayBuffer(certificate->DisplayName());
    record.canSign = CanSignDocuments(certificate.get());
    record.issuer = GetCertificateName(certificate.get(), NamePart::Issuer);
    const std::wstring subject = GetCertificateName(certificate.get(), NamePart::Subject);
    record.notAfter = certificate->NotAfter();
    record.notBefore = certificate->NotBefore();
    record.ear = EvaluateCertificateEar(subject, record.issuer, record.canSign);
    // The chain can only lower a compatible rating, so it is checked for no other; a certificate
    // already rated lower keeps its own reason.
    if (record.ear.status == CertificateEarInfo::ECompatible)
        CheckChain(store, record);
    record.thumbprint = ComputeThumbprint(certificate.get());
    if (record.thumbprint.empty()) {
        m_err << "Failed to calculate thumbprint for certificate.";
        return std::nullopt;
    }
    return record;
}

void CertificateManagerWindows::CheckChain(Platform::CertificateStore& store, CertificateInfo& record)
{
    const unsigned problems = store.CheckChain(*record.context);
    if (problems != 0)
        ApplyChainProblems(problems, record.ear);
}

bool CertificateManagerWindows::CanSignDocuments(const Platform::StoredCertificate* context)
{
    // A null certificate is treated as one without a key; testing it first keeps the pointer from
    // being read.
    if (context == nullptr || !context->HasPrivateKey()) {
        m_out << "No private key is associated with this certificate.\n";
        return false;
    }
    const std::optional<unsigned char> usage = context->KeyUsage();
    if (!usage) {
        m_out << "The certificate does not have a Key Usage extension.\n";
        return true;
    }
    // The two signing uses are the top bits of the byte, 128 and 64, so one comparison finds
    // either of them: 64 passes, while 32 + 16 = 48 is refused.
    if (*usage > SigningKeyUsage) {
        m_out << "The certificate is capable of document signing.\n";
        return true;
    }
    m_out << "The certificate's private key is not suitable for document signing.\n";
    return false;
}

std::string CertificateManagerWindows::ComputeThumbprint(const Platform::StoredCertificate* context)
{
    if (context == nullptr || context->Encoded().empty()) {
        m_err << "Invalid certificate context.";
        return {};
    }
    const std::string& encoded = context->Encoded();
    Sha1 sha1;
    sha1.Update(reinterpret_cast<const unsigned char*>(encoded.data()), static_cast<unsigned int>(encoded.size()));
    // Finish writes the raw bytes straight into this string, so it must have its full size
    // beforehand; 20 bytes then become 40 digits. Lower case matters because thumbprints are later
    // compared exactly.
    std::string digest(static_cast<size_t>(sha1.GetDigestSize()), '\0');
    sha1.Finish(reinterpret_cast<unsigned char*>(digest.data()), static_cast<unsigned int>(digest.size()));
    return CUtils::ToLowerCase(CUtils::StringToHex(digest));
}

std::wstring CertificateManagerWindows::GetCertificateName(const Platform::StoredCertificate* context, NamePart part)
{
    if (context == nullptr) {
        m_err << "Invalid certificate context.";
        return {};
    }
    return part == NamePart::Issuer ? context->IssuerName() : context->SubjectName();
}

// ---- Order --------------------------------------------------------------------

bool CertificateManagerWindows::IsPostSignumIssuer(const CertificateInfo& certificate)
{
    // The text is tested first, so the key check and its output line happen only for a matching
    // issuer. A certificate that cannot sign gains no place by its issuer's name.
    return IssuerContains(certificate.issuer, L"PostSignum") && CanSignDocuments(certificate.context.get());
}

bool CertificateManagerWindows::IsRootOrSelfIssued(const CertificateInfo& certificate)
{
    // Both tests respect case. An issuer such as "CN=Test Root CA" makes the certificate root-like
    // even when its subject is a different text.
    return GetCertificateName(certificate.context.get(), NamePart::Subject) == certificate.issuer
        || IssuerContains(certificate.issuer, L"Root");
}

// Each criterion decides only where the two records differ; otherwise the next one is asked.
// Records equal in all of them give false in both directions, which the sort needs from a strict
// order.
bool CertificateManagerWindows::CompareCertificates(const CertificateInfo& a, const CertificateInfo& b)
{
    if (a.canSign != b.canSign)
        return a.canSign;
    const bool postSignumA = IsPostSignumIssuer(a);
    const bool postSignumB = IsPostSignumIssuer(b);
    if (postSignumA != postSignumB)
        return postSignumA;
    const bool rootLikeA = IsRootOrSelfIssued(a);
    const bool rootLikeB = IsRootOrSelfIssued(b);
    if (rootLikeA != rootLikeB)
        return !rootLikeA;
    return a.notAfter > b.notAfter;
}

// ---- Selection ------------------------------------------------------------------

std::string CertificateManagerWindows::SelectCertificate()
{
    // The list is read before the selection lock is taken, so a selection that has to wait shows
    // the store as it was when the selection was asked for.
    const std::vector<CertificateInfo> certificates = GetCertificates();
    if (certificates.empty()) {
        m_out << "No certificates available for selection.\n";
        return {};
    }
    return ShowSelectionDialog(certificates);
}

std::string CertificateManagerWindows::ShowSelectionDialog(const std::vector<CertificateInfo>& certificates)
{
    // Held until the dialog has ended, which protects the list and the choice as well.
    // ConfirmDialogChoice runs meanwhile and must not lock this mutex again, as std::mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(g_selectionMutex);
    m_certificates = certificates;
    // Clears the choice of an earlier dialog, which would otherwise point into the new list.
    m_selectedIndex = -1;
    const Platform::DialogAnswer answer = Platform::ShowListChooser(SelectionDialogRequest(),
        [this](std::optional<size_t> row) { return ConfirmDialogChoice(row); });
    // The answer alone is not enough: a row must also have been confirmed and lie inside the list
    // before it is used as an index.
    if (answer == Platform::DialogAnswer::Ok && m_selectedIndex >= 0
        && static_cast<size_t>(m_selectedIndex) < m_certificates.size())
        return m_certificates[static_cast<size_t>(m_selectedIndex)].thumbprint;
    m_out << "No certificate was selected or the operation was canceled.\n";
    return {};
}

Platform::ListChooserRequest CertificateManagerWindows::SelectionDialogRequest() const
{
    Platform::ListChooserRequest request;
    request.prompt = L"Select a certificate for signing";
    request.columns = {
        {L"Předmět", 150, true},
        {L"Vystavitel", 120, false},
        {L"Platnost do", 100, true},
        {L"Fingerprint", 100, true},
    };
    // Rows follow m_certificates one for one, because ConfirmDialogChoice uses the row number as
    // an index into it. The cells must keep the order of the columns above.
    for (const CertificateInfo& certificate : m_certificates) {
        request.rows.push_back({certificate.displayName, GetIssuerCommonName(certificate.issuer),
            FormatDate(certificate.notAfter), ToWString(certificate.thumbprint)});
    }
    return request;
}

Platform::ListChooserStep CertificateManagerWindows::ConfirmDialogChoice(std::optional<size_t> row)
{
    // Without a usable row the dialog stays open; the range check also guards the access to the
    // list below.
    if (!row || *row >= m_certificates.size()) {
        Platform::MessageBoxRequest box;
        box.caption = L"No Selection";
        box.text = L"Please select a certificate.";
        box.icons = Platform::DialogIconWarning;
        Platform::CurrentUserInterface()->ShowMessage(box);
        return Platform::ListChooserStep::Stay;
    }
    const CertificateEarInfo& ear = m_certificates[*row].ear;
    // Ratings other than these two are accepted without a question.
    if (ear.status == CertificateEarInfo::ENotEar || ear.status == CertificateEarInfo::EIncomplete) {
        Platform::MessageBoxRequest question;
        question.caption = L"Certifikát není EAR";
        question.text = NotEarQuestion(ear);
        question.buttons = Platform::DialogButtons::YesNo;
        question.icons = Platform::DialogIconWarning;
        question.defaultAnswer = Platform::DialogAnswer::No;
        // Any answer but Yes returns to the list and leaves m_selectedIndex as it was.
        if (Platform::CurrentUserInterface()->ShowMessage(question) != Platform::DialogAnswer::Yes)
            return Platform::ListChooserStep::Stay;
    }
    m_selectedIndex = static_cast<int>(*row);
    return Platform::ListChooserStep::Close;
}

std::wstring CertificateManagerWindows::GetIssuerCommonName(const std::wstring& issuer)
{
    const size_t start = issuer.find(L"CN=");
    if (start == std::wstring::npos)
        return {};
    // In "C=CZ, CN=Test CA, O=X" the "CN=" starts at 6 and the next comma is at 16, so 16 - 6 - 3
    // = 7 characters are taken: "Test CA".
    const size_t end = issuer.find(L',', start + 3);
    return issuer.substr(start + 3, end == std::wstring::npos ? std::wstring::npos : end - start - 3) + L"\n";
}

std::wstring CertificateManagerWindows::ToWString(const std::string& text)
{
    return CUtils::StringUserCPToWstring(text);
}

std::wstring CertificateManagerWindows::FormatDate(long long fileTime)
{
    using namespace std::chrono;
    using FileTimeUnits = duration<long long, std::ratio<1, Platform::kFileTimeUnitsPerSecond>>;
    // Rounds down and not towards zero, so that a time before 1970, negative here, falls on its
    // own day and not the next. For example, 116444736000000000 units are 11644473600 seconds,
    // which leaves 0 and gives "01/01/1970".
    const sys_seconds time(floor<seconds>(FileTimeUnits(fileTime)) - seconds(Platform::kSecondsFrom1601To1970));
    const year_month_day date(floor<days>(time));
    wchar_t text[32];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%02u/%02u/%04d", static_cast<unsigned>(date.month()),
        static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
    return text;
}

// ---- Look-up by thumbprint --------------------------------------------------------

std::wstring CertificateManagerWindows::GetCertificateNameByThumbprint(const std::string& thumbprint)
{
    for (const CertificateInfo& certificate : GetCertificates()) {
        // The comparison is exact, so a thumbprint in upper-case digits is not found. The name is
        // taken from the stored certificate because the record's own displayName may be cut.
        if (certificate.thumbprint == thumbprint)
            return certificate.context->DisplayName();
    }
    // The detour through wide text turns the user's code page into the UTF-8 that the stream
    // carries.
    m_err << "No matching certificate found for thumbprint: " << CUtils::WstringToStringUTF8(ToWString(thumbprint)) << '\n';
    return {};
}
