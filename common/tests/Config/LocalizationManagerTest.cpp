/*
 * Tests the choice of language, the lookup of texts and the upkeep of the strings database, on
 * real SQLite files in a temporary folder. Start puts the configuration and the system language in
 * place and then resets the manager, which reads them from there. Tests change the database
 * through a connection of their own, before a start or between reloads, and look at it again
 * afterwards. SQL failures arrive at a recording listener, and dialogs at a scripted user
 * interface where a test installs one. The last tests use threads to show what waits for a locked
 * file and what must not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/LocalizationManager.h"
#include "Catalogue/MDBAccessListener.h"
#include "Platform/ScriptedUserInterface.h"
#include "Platform/UiLanguage.h"
#include "support/LocalizationTestDb.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"
#include "Library/utils.h"

using korvex::test::CreateLocalizationDb;
using korvex::test::ExecuteSql;
using korvex::test::QueryColumn;
using korvex::test::ScopedConfigFile;
using korvex::test::TempDir;

namespace {

class RecordingListener : public MDBAccessListener {
public:
    // A null message is stored as an empty string, so codes and messages stay the same length and
    // belong together by index.
    void OnResult(int code, const char* message) override
    {
        codes.push_back(code);
        messages.emplace_back(message != nullptr ? message : "");
    }
    std::vector<int> codes;
    std::vector<std::string> messages;
};

// A manager on a small Czech and English database of the test's own, with the
// system language and the configuration given by each test.
class LocalizationTest : public testing::Test {
protected:
    void SetUp() override
    {
        Platform::SetUiLocaleOverride("fr_FR.UTF-8");
        // Czech has id 1 and English id 2. Four of the English keys are among the library's own
        // codes; "it's" is not. Two values hold a backslash in front of an n or a tab, to be
        // resolved on lookup.
        CreateLocalizationDb(m_file,
            {{1, "cs-CZ", "cs", "Čeština", 5, "cs-CZ"}, {2, "en-GB", "en", "English", 9, "en"}},
            {
                {"STR_OK", 1, "Budiž"},
                {"STR_OK", 2, "OK"},
                {"STR_WARNING", 2, "Warning"},
                {"STR_CHECK_INTERNET", 2, "No connection.\\nCheck the network."},
                {"STR_FILENAME", 2, "Name:\\\tvalue"},
                {"it's", 2, "quoted key"},
            });
    }

    void TearDown() override
    {
        // The manager outlives the fixture, so it must let go of the listener before that member
        // is destroyed.
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
        Platform::SetUiLocaleOverride("");
    }

    // A fresh manager on the test folder; the configuration holds these settings.
    void Start(const std::string& settings, const std::string& systemLocale)
    {
        // The old configuration is destroyed before the new one is built, and configuration and
        // locale are both set before the reset, so the new manager cannot pick up values of the
        // previous start.
        m_config.reset();
        m_config = std::make_unique<ScopedConfigFile>(settings);
        Platform::SetUiLocaleOverride(systemLocale);
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), &m_listener);
    }

    // A null name asks for the language in force, not for a particular one.
    std::string Current() { return LocalizationManager::GetLang(nullptr).full_code; }

    TempDir m_dir{"korvex-loc"};
    std::filesystem::path m_file = m_dir / "korvextools_loc.db";
    RecordingListener m_listener;
    std::unique_ptr<ScopedConfigFile> m_config;
};

} // namespace

TEST_F(LocalizationTest, LanguageChoice)
{
    struct Case {
        const char* settings;
        const char* systemLocale;
        const char* expected;
    };
    // The configured language comes first and may be given by name, full code or short code. The
    // comparison is case-sensitive: CZECH is not recognised, so the system's en_GB decides. When
    // the system language is not in the database either, as with de_DE or C, English is used.
    const std::vector<Case> cases = {
        {"lang=english", "cs_CZ.UTF-8", "en-GB"},
        {"lang=czech", "en_US.UTF-8", "cs-CZ"},
        {"lang=cs-CZ", "en_US.UTF-8", "cs-CZ"},
        {"lang=en", "cs_CZ", "en-GB"},
        {"lang=klingon", "cs_CZ.UTF-8", "cs-CZ"},
        {"lang=CZECH", "en_GB", "en-GB"},
        {"", "cs_CZ.UTF-8", "cs-CZ"},
        {"", "de_DE.UTF-8", "en-GB"},
        {"", "C", "en-GB"},
    };
    for (const Case& c : cases) {
        Start(c.settings, c.systemLocale);
        EXPECT_EQ(Current(), c.expected) << c.settings << " / " << c.systemLocale;
    }
    EXPECT_TRUE(m_listener.messages.empty());
}

TEST_F(LocalizationTest, LanguagesListEnglishFirst)
{
    Start("", "de_DE");
    const std::vector<TLang>& languages = LocalizationManager::GetLanguagesList();
    ASSERT_EQ(languages.size(), 2u);
    // English leads the list although its id is 2 and Czech has 1.
    EXPECT_EQ(languages[0].full_code, "en-GB");
    EXPECT_EQ(languages[0].short_code, "en");
    EXPECT_EQ(languages[0].display_name, L"English");
    EXPECT_EQ(languages[0].windows_id, 9);
    EXPECT_EQ(languages[0].osx_id, "en");
    EXPECT_EQ(languages[1].display_name, L"Čeština");

    EXPECT_EQ(LocalizationManager::GetLangFromWindows(5).full_code, "cs-CZ");
    // An id, name or code that the database does not know answers the English entry instead of
    // failing. A bare "cs" still finds cs-CZ.
    EXPECT_EQ(LocalizationManager::GetLangFromWindows(7).full_code, "en-GB");
    const std::wstring slovenian = L"slovenian";
    const std::wstring czech = L"czech";
    EXPECT_EQ(LocalizationManager::GetLang(&czech).full_code, "cs-CZ");
    EXPECT_EQ(LocalizationManager::GetLang(&slovenian).full_code, "en-GB");
    EXPECT_EQ(LocalizationManager::GetLangFromOSX("cs-CZ").full_code, "cs-CZ");
    EXPECT_EQ(LocalizationManager::GetLangFromOSX("en-AU").full_code, "en-GB");
    EXPECT_EQ(LocalizationManager::GetLangFromOSX("cs").full_code, "cs-CZ");
    EXPECT_EQ(LocalizationManager::GetLangFromOSX("de").full_code, "en-GB");
}

TEST_F(LocalizationTest, LookupsInTheChosenLanguage)
{
    Start("lang=en", "cs_CZ");
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"OK");
    EXPECT_EQ(LocalizationManager::Get(LocalizedStringCode::STR_WARNING), "Warning");
    // The database holds a backslash followed by the letter n; the lookup turns the pair into a
    // real line break. A backslash before a real tab is dropped and the tab stays.
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_CHECK_INTERNET), L"No connection.\nCheck the network.");
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_FILENAME), L"Name:\tvalue");
    // A key that has no English text answers its name.
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_CANCEL), L"STR_CANCEL");
    // The name of the code and the key in the database may differ: btn_save stands for the key
    // btn.save.
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::btn_save), L"btn.save");
    // The count is one past the last valid code. Such a value gives an empty text, as there is no
    // name to fall back on.
    EXPECT_EQ(LocalizationManager::GetW(static_cast<LocalizedStringCode>(kLocalizedStringCount)), L"");

    EXPECT_EQ(LocalizationManager::GetByCode("it's"), L"quoted key");
    // Quotes in a key are plain characters. This key matches no row and comes back unchanged, like
    // any unknown key; a null key gives an empty text.
    EXPECT_EQ(LocalizationManager::GetByCode("x' OR '1'='1"), L"x' OR '1'='1");
    EXPECT_EQ(LocalizationManager::GetByCode("not_in_the_table"), L"not_in_the_table");
    EXPECT_EQ(LocalizationManager::GetByCode(nullptr), L"");

    Start("lang=cs", "en_GB");
    EXPECT_EQ(LocalizationManager::Get(LocalizedStringCode::STR_OK), "Budiž");
    EXPECT_TRUE(m_listener.messages.empty());
}

TEST_F(LocalizationTest, MissingKeysAreAddedForTheLanguagesKnown)
{
    Start("lang=en", "en_GB");
    LocalizationManager::GetInstance();
    // First start: the languages list holds only Czech.
    EXPECT_EQ(QueryColumn(m_file, "SELECT count(*) FROM string WHERE language = 1"),
        std::vector<std::string>{std::to_string(kLocalizedStringCount)});
    // An added row has its own key as value and is marked 0 in approved, so it can be told from a
    // real translation.
    EXPECT_EQ(QueryColumn(m_file, "SELECT value || '/' || approved FROM string WHERE language = 1 AND key = 'STR_CANCEL'"),
        std::vector<std::string>{"STR_CANCEL/0"});
    EXPECT_EQ(QueryColumn(m_file, "SELECT value FROM string WHERE language = 1 AND key = 'STR_OK'"),
        std::vector<std::string>{"Budiž"});
    // English still has the five rows of the fixture: the first start completes Czech alone.
    EXPECT_EQ(QueryColumn(m_file, "SELECT count(*) FROM string WHERE language = 2"), std::vector<std::string>{"5"});
    EXPECT_EQ(QueryColumn(m_file, "SELECT count(*) FROM language"), std::vector<std::string>{"2"});

    // A reload completes every language read before.
    LocalizationManager::ReloadLocalizations(false);
    // Four of the codes had an English text, so the reload adds the remaining ones. The fixture's
    // own rows are not counted here because they are not marked 0.
    EXPECT_EQ(QueryColumn(m_file, "SELECT count(*) FROM string WHERE language = 2 AND approved = 0"),
        std::vector<std::string>{std::to_string(kLocalizedStringCount - 4)});
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_CANCEL), L"STR_CANCEL");
    EXPECT_TRUE(m_listener.messages.empty());
}

TEST_F(LocalizationTest, ReloadWithConfigurationOnlyWhenTheLanguageChanged)
{
    Start("lang=en", "en_GB");
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"OK");
    // Changes the file behind the manager's back, so the next lookups show whether it was read
    // again.
    ExecuteSql(m_file, "UPDATE string SET value = 'Okay' WHERE key = 'STR_OK' AND language = 2");

    // Same language: the database is not read again.
    LocalizationManager::ReloadLocalizations(true);
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"OK");

    // Without the configuration test it is always read again.
    LocalizationManager::ReloadLocalizations(false);
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"Okay");

    // A changed configured language reloads.
    {
        // The handle lives in a block of its own and is gone before the reload looks at the
        // configured language.
        Config config;
        ASSERT_TRUE(config().SetProperty("lang", "czech"));
    }
    LocalizationManager::ReloadLocalizations(true);
    EXPECT_EQ(Current(), "cs-CZ");
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"Budiž");
}

TEST_F(LocalizationTest, ProductDatabaseIsPreferredOverThePlainOne)
{
    // Both files define STR_OK with different values, so the text found tells which database was
    // opened.
    CreateLocalizationDb(m_dir / "loc.db", {{1, "en-GB", "en", "English", 9, "en"}}, {{"STR_OK", 1, "plain"}});
    Start("lang=en", "en_GB");
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"OK");

    std::filesystem::remove(m_file);
    Start("lang=en", "en_GB");
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"plain");
    // Falling back to loc.db must not create the product file as a side effect, since that file
    // would then be preferred on the next start.
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(LocalizationTest, FreshFolderGetsADatabaseWithEveryKey)
{
    std::filesystem::remove(m_file);
    Start("", "en_GB");
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"STR_OK");
    // The system language is English, but the new file holds Czech alone, so Czech is what can be
    // chosen.
    EXPECT_EQ(Current(), "cs-CZ");
    const std::filesystem::path created = m_dir / "loc.db";
    // The language added is named in full, as the language routes show it.
    EXPECT_EQ(QueryColumn(created, "SELECT full_code || '/' || short_code || '/' || display_name || '/' || windows_id "
                                   "|| '/' || osx_id FROM language"),
        std::vector<std::string>{"cs-CZ/cs/Češťina/5/cs-CZ"});
    EXPECT_EQ(QueryColumn(created, "SELECT count(*) FROM string"),
        std::vector<std::string>{std::to_string(kLocalizedStringCount)});
    const std::vector<TLang>& languages = LocalizationManager::GetLanguagesList();
    ASSERT_EQ(languages.size(), 1u);
    EXPECT_EQ(languages[0].short_code, "cs");
    EXPECT_EQ(languages[0].display_name, L"Češťina");
    EXPECT_TRUE(m_listener.messages.empty());
}

// A file that an earlier start filled in knows the language by its full code
// alone: the next start names it, and leaves named languages as they are.
TEST_F(LocalizationTest, ALanguageKnownOnlyByItsFullCodeIsNamed)
{
    // The new row has NULL in the remaining columns. The full row with id 1 is then deleted, which
    // leaves this one as the sole entry for cs-CZ.
    ExecuteSql(m_file, "INSERT INTO language (full_code) VALUES ('cs-CZ')");
    ExecuteSql(m_file, "DELETE FROM language WHERE id = 1");
    Start("", "en_GB");
    LocalizationManager::GetInstance();
    // In SQL, joining with NULL gives NULL, so the expected text appears only if both columns were
    // filled in.
    EXPECT_EQ(QueryColumn(m_file, "SELECT short_code || '/' || display_name FROM language WHERE full_code = 'cs-CZ'"),
        std::vector<std::string>{"cs/Češťina"});
    EXPECT_EQ(QueryColumn(m_file, "SELECT short_code || '/' || display_name FROM language WHERE full_code = 'en-GB'"),
        std::vector<std::string>{"en/English"});
    EXPECT_TRUE(m_listener.messages.empty());
}

// Two programs starting together fill in one shared strings file: the one that
// comes second waits for the other's transaction instead of reading a half-made
// file (which showed the language error box).
TEST_F(LocalizationTest, AWriterHoldingTheFileIsWaitedFor)
{
    std::filesystem::remove(m_file);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((m_dir / "loc.db").string().c_str(), &writer), SQLITE_OK);
    // An exclusive transaction keeps other connections from reading as well as writing, and the
    // tables do not exist for them until the commit.
    ASSERT_EQ(sqlite3_exec(writer,
                  "BEGIN EXCLUSIVE;"
                  "CREATE TABLE language (id integer PRIMARY KEY AUTOINCREMENT, full_code TEXT, short_code TEXT, "
                  "display_name TEXT, windows_id integer, osx_id TEXT);"
                  "CREATE TABLE string (id integer PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL, language integer, "
                  "value TEXT NOT NULL, approved integer);"
                  "INSERT INTO language (full_code, short_code, display_name, windows_id, osx_id) "
                  "VALUES ('en-GB', 'en', 'English', 9, 'en');",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The connection is handed over to this thread, which commits and closes it; the test does not
    // use it again.
    std::thread finisher([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
    });
    auto dialogs = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface scoped(dialogs);
    Start("", "en_GB");
    finisher.join();
    // The writer's row is English alone. Had the manager taken the file for an empty one, it would
    // have added Czech, as in FreshFolderGetsADatabaseWithEveryKey.
    EXPECT_EQ(Current(), "en-GB");
    EXPECT_TRUE(dialogs->Messages().empty());
    EXPECT_EQ(QueryColumn(m_dir / "loc.db", "SELECT count(*) FROM string"),
        std::vector<std::string>{std::to_string(kLocalizedStringCount)});
}

TEST_F(LocalizationTest, StatementFailuresReachTheListener)
{
    // A language table without the columns the library reads.
    std::filesystem::remove(m_file);
    ExecuteSql(m_file, "CREATE TABLE language (id integer PRIMARY KEY, code TEXT);"
                       "CREATE TABLE string (id integer PRIMARY KEY, key TEXT, language integer, value TEXT, approved integer);");
    Start("", "en_GB");
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"STR_OK");
    ASSERT_FALSE(m_listener.messages.empty());
    // Code 1 is SQLITE_ERROR, which SQLite gives for a statement naming a column that does not
    // exist. The lookup still answers, with the key's name.
    for (int code : m_listener.codes)
        EXPECT_EQ(code, 1);
    EXPECT_TRUE(std::any_of(m_listener.messages.begin(), m_listener.messages.end(),
        [](const std::string& message) { return message.find("full_code") != std::string::npos; }));
}

TEST_F(LocalizationTest, NoLanguageRowShowsTheErrorBox)
{
    // Languages cannot be added: a column without default refuses the insert.
    std::filesystem::remove(m_file);
    // The column inno_name is NOT NULL and has no default, so an insert that does not name it is
    // refused and the table stays empty.
    ExecuteSql(m_file, "CREATE TABLE language (id integer PRIMARY KEY, full_code TEXT, short_code TEXT, display_name TEXT, "
                       "windows_id integer, osx_id TEXT, inno_name TEXT NOT NULL);"
                       "CREATE TABLE string (id integer PRIMARY KEY, key TEXT, language integer, value TEXT, approved integer);");
    auto dialogs = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface scoped(dialogs);
    Start("", "en_GB");
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"STR_OK");
    EXPECT_TRUE(LocalizationManager::GetLanguagesList().empty());
    EXPECT_EQ(Current(), "");
    const auto shown = dialogs->Messages();
    // One box in total, although the start, the lookup, the list and the current language all ran
    // without a language. Each of them still answers: the key's name, an empty list, an empty
    // code.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, L"Error");
    EXPECT_EQ(shown[0].text, L"Could not load language settings");
    EXPECT_EQ(shown[0].icons, Platform::DialogIconNone);
    EXPECT_FALSE(m_listener.messages.empty());
}

TEST_F(LocalizationTest, MalformedLanguageCodeReadsNoTexts)
{
    // Doubled quotes stand for one quote in SQL, so the stored code is en' OR '1'='1. The row can
    // still be chosen by its short code en, but no texts are read for such a full code, so even
    // STR_OK, which has an English row, answers its name.
    ExecuteSql(m_file, "UPDATE language SET full_code = 'en'' OR ''1''=''1' WHERE id = 2");
    Start("lang=en", "en_GB");
    EXPECT_EQ(Current(), "en' OR '1'='1");
    EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"STR_OK");
}

// Another program holds the strings file while a reload wants to fill it in: the
// reload waits for the file, and lookups meanwhile answer at once from the texts
// in force.
TEST_F(LocalizationTest, LookupsGoOnWhileAReloadWaitsForTheFile)
{
    using Clock = std::chrono::steady_clock;
    const Clock::duration held = std::chrono::seconds(3);
    Start("lang=en", "en_GB");
    ASSERT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"OK");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(m_file.string().c_str(), &holder), SQLITE_OK);
    // An immediate transaction blocks other writers but not readers. The first start left English
    // incomplete, so the reload has rows to add and must wait for this lock.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    std::atomic<bool> released{false};
    Clock::time_point releasedAt;
    Clock::time_point reloadedAt;
    std::thread reload([&reloadedAt] {
        LocalizationManager::ReloadLocalizations(false);
        reloadedAt = Clock::now();
    });
    std::thread releaser([&] {
        std::this_thread::sleep_for(held);
        // The time is taken before the commit, so a reload that really waited cannot finish
        // earlier than this. Both time points are read after the threads are joined and need no
        // lock.
        releasedAt = Clock::now();
        released = true;
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    });
    Clock::duration longest{};
    int lookups = 0;
    // Asks about once a millisecond for as long as the file is held, and keeps the longest single
    // wait.
    while (!released) {
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"OK");
        longest = std::max(longest, Clock::now() - start);
        ++lookups;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    releaser.join();
    reload.join();
    sqlite3_close(holder);
    EXPECT_GT(reloadedAt, releasedAt) << "the reload did not wait for the file";
    // The file is held for 3 seconds, so the limit is 1 second. A lookup that waited for the
    // reload would take nearly the whole 3 seconds, while a short delay from a busy machine still
    // passes.
    EXPECT_LT(longest, held / 3) << "of " << lookups << " lookups, one waited "
                                 << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
}

// A burst of reloads on one thread starves no lookup on another.
TEST_F(LocalizationTest, ABurstOfReloadsKeepsNoLookupWaiting)
{
    using Clock = std::chrono::steady_clock;
    constexpr int reloads = 5;
    Start("lang=en", "en_GB");
    ASSERT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"OK");
    std::atomic<bool> reloading{true};
    Clock::duration burst{};
    // The duration is stored before the flag is cleared and read after the join.
    std::thread reloader([&] {
        const Clock::time_point start = Clock::now();
        for (int n = 0; n < reloads; ++n)
            LocalizationManager::ReloadLocalizations(false);
        burst = Clock::now() - start;
        reloading = false;
    });
    Clock::duration longest{};
    int lookups = 0;
    // There is no pause between lookups here, so they compete with the reloads without a break.
    while (reloading) {
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(LocalizationManager::GetW(LocalizedStringCode::STR_OK), L"OK");
        longest = std::max(longest, Clock::now() - start);
        ++lookups;
    }
    reloader.join();
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    // The limit is relative, so it holds on slow and fast machines alike. If five reloads take 500
    // ms, a lookup may wait up to 250 ms: being held up by one reload of about 100 ms passes,
    // being held up for the whole burst does not.
    EXPECT_LT(longest, burst / 2) << "of " << lookups << " lookups, one waited " << ms(longest) << " ms of the "
                                  << ms(burst) << " ms of " << reloads << " reloads";
}
