#pragma once
// The certificate manager over the user's personal store (Platform/CertificateStore,
// the folder "Certificates/MY" in the user data folder), with the EAR rules of
// certificates and the chooser dialog.
//
// EAR rules: a certificate is rated by its subject and issuer X.500 texts only.
// Texts are compared after NormalizeName: the accented Czech letters are folded
// to their base letters and ASCII letters are lowered, whatever the process
// locale; no other character changes.
//
// Diagnostics are written in UTF-8 to the output and error streams given (the
// standard ones unless a test gives its own).
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ListChooser.h"
#include "Signing/CertificateEarInfo.h"
#include "Signing/CertificateManager.h"
#include "Signing/DistinguishedName.h"

namespace Platform {
class CertificateStore;
}

class DLLExport CertificateManagerWindows : public CertificateManager {
public:
    // The user's store, with the standard streams.
    CertificateManagerWindows();
    CertificateManagerWindows(const std::filesystem::path& storeFolder, std::ostream& out, std::ostream& err);

    std::vector<CertificateInfo> GetCertificates() override;
    std::string SelectCertificate() override;
    std::wstring GetCertificateNameByThumbprint(const std::string& thumbprint) override;

    // The folder of the user's store: "Certificates/MY" in the user data folder.
    static std::filesystem::path UserStoreFolder();

    // ---- EAR rules of certificates ----

    // Rates a certificate by its subject and issuer texts. One that cannot sign is
    // status 1 at once; an unexpected failure gives status 0 with what was found.
    static CertificateEarInfo EvaluateCertificateEar(const std::wstring& subject, const std::wstring& issuer,
        bool canSign);
    // Reads "key=value" pairs separated by commas. A value in double quotes runs
    // to the closing quote; a backslash takes the next character literally; a
    // value ends at the end of the text at the latest.
    static DistinguishedName ParseDistinguishedName(const std::wstring& text);
    static std::wstring NormalizeName(const std::wstring& text);
    // The base letter (small) of an accented Czech letter; any other character as it is.
    static wchar_t FoldCzechLetter(wchar_t letter);
    // The upper-cased texts of 1 to 4 dots, digits or ASCII letters in parentheses
    // (blanks and tabs around them are dropped), in order.
    static std::vector<std::wstring> ExtractActivityCodes(const std::wstring& text);
    // A code of the chamber of architects (A0 to A4) or of engineers (IP, ID, ...).
    static bool IsActivityCode(const std::wstring& code);

    // ---- Helpers of the listing and the chooser ----

    // Whether the certificate has a private key and may sign (digital signature
    // or non-repudiation, or no key-usage extension); says why on the output stream.
    bool CanSignDocuments(const Platform::StoredCertificate* context);
    std::string ComputeThumbprint(const Platform::StoredCertificate* context);
    enum class NamePart { Issuer, Subject };
    std::wstring GetCertificateName(const Platform::StoredCertificate* context, NamePart part);
    bool IsPostSignumIssuer(const CertificateInfo& certificate);
    bool IsRootOrSelfIssued(const CertificateInfo& certificate);
    // True when `a` comes before `b` in the listing.
    bool CompareCertificates(const CertificateInfo& a, const CertificateInfo& b);
    // The text after "CN=" up to the next "," or the end, followed by "\n";
    // empty when the issuer has no "CN=".
    static std::wstring GetIssuerCommonName(const std::wstring& issuer);
    // Text in the user's code page as wide text.
    static std::wstring ToWString(const std::string& text);
    // The calendar date (UTC) of a time in 100-nanosecond units since 1601, as
    // "mm/dd/yyyy".
    static std::wstring FormatDate(long long fileTime);

private:
    // The record of a store entry, or nothing when it has no thumbprint.
    std::optional<CertificateInfo> MakeRecord(Platform::CertificateStore& store,
        const std::shared_ptr<const Platform::StoredCertificate>& certificate);
    // Lowers an EAR-compatible rating to 2 when the certificate's chain fails.
    void CheckChain(Platform::CertificateStore& store, CertificateInfo& record);
    std::string ShowSelectionDialog(const std::vector<CertificateInfo>& certificates);
    Platform::ListChooserRequest SelectionDialogRequest() const;
    // The OK button of the chooser.
    Platform::ListChooserStep ConfirmDialogChoice(std::optional<size_t> row);

    std::filesystem::path m_storeFolder;
    std::ostream& m_out;
    std::ostream& m_err;
    // The chooser's copy of the list, and its choice (-1 until one is confirmed).
    std::vector<CertificateInfo> m_certificates;
    int m_selectedIndex = -1;
};
