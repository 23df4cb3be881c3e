#pragma once
// What the signing tests share: a listener that records the events, the Czech
// texts of the signer's result keys, and the lines the library logged.
#include <sstream>
#include <string>
#include <vector>

#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Signing/SignerProgressEvent.h"
#include "support/LocalizationTestDb.h"
#include "support/TempDir.h"

namespace korvex::test {

class RecordingListener : public ISignerProgressListener {
public:
    void OnSignerProgressEvent(const SignerProgressEvent& event) override { events.push_back(event); }
    std::vector<SignerProgressEvent> events;
};

// A localisation database with one language, Czech, and the texts of the result keys.
class ScopedSignerTexts {
public:
    ScopedSignerTexts()
    {
        CreateLocalizationDb(m_folder / "korvextools_loc.db", {{1, "cs-CZ", "cs", "Čeština", 5, "cs"}},
            {
                {"STR_PDF_SIGN_SIGNED_VALIDATED", 1, "Podepsáno a ověřeno"},
                {"STR_PDF_SIGN_ALREADY_SIGNED", 1, "Soubor už je podepsán"},
                {"STR_PDF_SIGN_ACCESS_DENIED_OUTPUT", 1, "Výstupní soubor nelze zapsat"},
                {"STR_PDF_SIGN_ACCESS_DENIED_COPY", 1, "Soubor nelze zkopírovat"},
                {"STR_PDF_SIGN_ERROR_DURING_SIGNING", 1, "Chyba při podepisování"},
                {"STR_PDF_SIGN_ERROR_CERT_NOT_SELECTED", 1, "Nebyl vybrán certifikát"},
            });
        LocalizationManager::ResetForTests(WidePath(m_folder.Path()), nullptr);
    }
    ~ScopedSignerTexts() { LocalizationManager::ResetForTests(WidePath(m_folder.Path()), nullptr); }
    ScopedSignerTexts(const ScopedSignerTexts&) = delete;
    ScopedSignerTexts& operator=(const ScopedSignerTexts&) = delete;

private:
    TempDir m_folder{"korvex-signer-texts"};
};

// The texts of the lines in the console log, without time and tag; lines that a
// message continues over are left out.
inline std::vector<std::wstring> LoggedLines()
{
    const std::wstring tag = L"[Korvex Tools] ";
    std::vector<std::wstring> lines;
    std::wistringstream in(CKXLogger::GetConsoleText());
    for (std::wstring line; std::getline(in, line);) {
        const size_t at = line.find(tag);
        if (at != std::wstring::npos)
            lines.push_back(line.substr(at + tag.size()));
    }
    return lines;
}

inline bool WasLogged(const std::wstring& line)
{
    for (const std::wstring& logged : LoggedLines()) {
        if (logged == line)
            return true;
    }
    return false;
}

} // namespace korvex::test
