#pragma once
// The localised texts of the user interface, by key. At first use the localisation
// database ("korvextools_loc.db", else "loc.db", in the localisation folder) is
// completed with a row for every missing key of the key table, copied into memory,
// and the user's language is chosen: the configured one ("lang"), else the system's
// user-interface language, else the first language of the database (English first).
// A key without a text in that language answers its own name.
//
// A process-wide singleton whose static operations may be called from any thread.
// A reload reads the database into new texts while lookups go on in the texts in
// force, and then puts the new ones in their place: a lookup during a change of
// language answers the text of the old or of the new language, never a freed
// one, and never waits for the database file.
#include <memory>
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Config/LocalizedStringCode.h"
#include "Config/TLang.h"

struct sqlite3;
class MDBAccessListener;

class DLLExport LocalizationManager {
public:
    ~LocalizationManager();
    LocalizationManager(const LocalizationManager&) = delete;
    LocalizationManager& operator=(const LocalizationManager&) = delete;

    // The manager, initialised; null once the library is being unloaded. The
    // static operations below are the ones to use from threads that a reload
    // may overlap.
    static LocalizationManager* GetInstance();

    static std::string Get(LocalizedStringCode code);
    static std::wstring GetW(LocalizedStringCode code);
    // The text of a key given by name (also a name outside the key table).
    static std::wstring GetByCode(const char* key);

    // A copy: a reload refills the manager's own list.
    static std::vector<TLang> GetLanguagesList();
    // The language of that name ("english", "en", "en-GB" ...), else the current one.
    static TLang GetLang(const std::wstring* name);
    // The last language with that primary language id, else the current one.
    static TLang GetLangFromWindows(int windowsId);
    // The language with that macOS identifier or code, else the one of its first two
    // letters ("de-AT" finds "de"), else the current one.
    static TLang GetLangFromOSX(std::string osxId);
    // Reads the database again; with rereadConfiguration only when the configured or
    // system language no longer names the current language. One reload at a time.
    static void ReloadLocalizations(bool rereadConfiguration);

    // Whether the configuration key "lang" may hold the text: empty (no language
    // chosen), a language code (two or three letters, then subtags of one to eight
    // letters or digits each after a '-', at most 35 characters: "cs", "en-GB",
    // "sr-Latn-RS") or a language name the manager knows ("english").
    static bool IsLanguageName(const std::string& text);

    // Receives the database's error texts; not owned.
    void SetResultListener(MDBAccessListener* listener) { m_listener = listener; }

    // Test hook: replaces the manager by a new, not yet initialised one that reads
    // the given folder and reports to the given listener from its first statement on.
    static void ResetForTests(const std::wstring& folder, MDBAccessListener* listener);

private:
    // One reading of the database: its languages, the language in force and the
    // copy in memory that lookups read. Not changed once in force, so it is read
    // without a lock; a reload makes new texts.
    class Texts;

    LocalizationManager();

    // The texts in force, the manager initialised first; null once the library is
    // being unloaded.
    static std::shared_ptr<const Texts> CurrentTexts();
    void Initialize();
    // The database read anew, completed with the keys that the languages of the
    // texts before lack.
    static std::shared_ptr<const Texts> Load(const std::wstring& folder, MDBAccessListener* listener,
        const Texts& before);
    static void EnsureStrings(sqlite3* file, const std::vector<TLang>& languages, MDBAccessListener* listener);
    static void ReadLanguages(Texts& texts, MDBAccessListener* listener);
    static void CreateCurrentStringView(const Texts& texts, MDBAccessListener* listener);
    static std::wstring LookupString(const Texts& texts, const char* key);
    static const TLang* FindLanguage(const Texts& texts, const std::wstring* name, const int* windowsId);
    static const TLang* FindLanguageForOSX(const Texts& texts, const std::wstring* name, const std::string& osxId);
    static const TLang* FindConfiguredLanguage(const Texts& texts);
    static void Reload(bool rereadConfiguration);
    static std::string NormalizeLanguageName(const std::wstring* name);

    friend struct LocalizationManagerLifetime;

    std::wstring m_folder;
    MDBAccessListener* m_listener = nullptr;
    bool m_initialized = false;
    // Replaced whole by a reload, under the manager's lock.
    std::shared_ptr<const Texts> m_texts;
};
