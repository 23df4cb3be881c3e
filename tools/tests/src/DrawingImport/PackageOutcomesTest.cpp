// What the user is told about a package folder: the answer's text, its mask of
// content kinds and ok flag, the alerts shown, the lines logged and the drawing
// elements made in the project, for cadastral files, a drawing whose first
// document fails, a catalogue that does not parse and a file that raises in the
// middle of a folder.
#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <set>

#include "Api/DrawingTypes.h"
#include "Api/ErrorCodes.h"
#include "Config/KXLogger.h"
#include "Drawing/VfkFixtures.h"
#include "PackageFixture.h"
#include "Project/ProjectJson.h"
#include "support/ScopedConfigFile.h"

namespace korvex::test {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::Eq;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using TextMatcher = testing::Matcher<const std::wstring&>;

struct Outcome {
    const char* why;
    // File names and contents of the package folder.
    std::vector<std::pair<std::string, std::string>> files;
    // Host calls that fail while the folder is processed.
    std::vector<std::string> failingCalls;
    // The person cancels the first creation step.
    bool cancelFirstCreation;
    uint32_t components;
    bool allOk;
    // The answer's text; the folder is given for texts that name its files.
    std::function<TextMatcher(const fs::path& folder)> text;
    // Parts of console lines that must, and that must not, be logged.
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
    // The messages of the alerts shown, in order (each answered).
    std::vector<std::string> alerts;
    // The kinds of the drawing elements made, with their counts.
    std::map<std::string, int> made;
};

// Asks the first creation step on the main thread to stop, as a person does with
// the cancel button of its progress window; every other report goes on.
class CancelFirstCreation : public CKXDummyProgressListener {
public:
    explicit CancelFirstCreation(bool cancel) : m_cancel(cancel) {}
    bool SetProgressValue(double value, double maximum, double minimum) override
    {
        CKXDummyProgressListener::SetProgressValue(value, maximum, minimum);
        if (!m_cancel || !Platform::HostLoop::IsMainThread())
            return true;
        m_cancel = false;
        return false;
    }

private:
    bool m_cancel;
};

class PackageOutcomes : public PackageFixture {
protected:
    // Every element kind in the project's dump, with its count.
    std::map<std::string, int> ElementKinds()
    {
        const Json::Value dump = HostProject::DumpProject(Project());
        std::map<std::string, int> kinds;
        for (const Json::Value& element : dump["elements"])
            ++kinds[element["kind"].asString()];
        return kinds;
    }

    // The element kinds made since `before`, with their counts.
    std::map<std::string, int> MadeSince(const std::map<std::string, int>& before)
    {
        std::map<std::string, int> made = ElementKinds();
        for (const auto& [kind, count] : before)
            if ((made[kind] -= count) == 0)
                made.erase(kind);
        return made;
    }

    // The messages of the alerts shown since the first `shown`.
    static std::vector<std::string> AlertsSince(std::size_t shown)
    {
        std::vector<std::string> messages;
        const auto alerts = Alerts();
        for (std::size_t index = shown; index < alerts.size(); ++index)
            messages.push_back(alerts[index].second);
        return messages;
    }

    void Check(const Outcome& row)
    {
        SCOPED_TRACE(row.why);
        const fs::path folder = NewFolder("package" + std::to_string(++m_packages));
        for (const auto& [name, bytes] : row.files)
            Write(folder / name, bytes);
        for (std::size_t alert = 0; alert < row.alerts.size(); ++alert)
            ExpectAlert();
        std::set<std::string>& failing = Project().Environment().failingCalls;
        failing = {row.failingCalls.begin(), row.failingCalls.end()};
        CancelFirstCreation listener(row.cancelFirstCreation);
        CKXLogger::ReinitializeForTests();
        const std::size_t shown = Alerts().size();
        const std::map<std::string, int> before = ElementKinds();

        const TProcessFilesResult result = Process(folder, &listener);
        failing.clear();

        EXPECT_EQ(result.components, row.components);
        EXPECT_EQ(result.allOk, row.allOk);
        EXPECT_FALSE(result.placementPending);
        EXPECT_THAT(result.text, row.text(folder)) << CUtils::WstringToStringUTF8(result.text);
        const std::string console = CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText());
        for (const std::string& line : row.logged)
            EXPECT_THAT(console, HasSubstr(line));
        for (const std::string& line : row.notLogged)
            EXPECT_THAT(console, Not(HasSubstr(line)));
        EXPECT_EQ(AlertsSince(shown), row.alerts);
        EXPECT_EQ(MadeSince(before), row.made);
    }

    // Normal lines reach the console too.
    ScopedConfigFile m_config{"consoleLog=2\nfileLog=0\n"};
    int m_packages = 0;
};

// Two parcel boundaries around a square of 10 metres.
std::string ParcelVfk()
{
    using namespace vfk;
    return Lines({Header, Sobr, Point("1", 0, 0), Point("2", 10, 0), Point("3", 10, 10), Point("4", 0, 10), Sbp,
        ParcelVertex("100", "1", 1), ParcelVertex("100", "2", 2), ParcelVertex("100", "3", 3),
        ParcelVertex("200", "1", 1), ParcelVertex("200", "4", 2), ParcelVertex("200", "3", 3), Hp,
        "&DHP;100;0;20200;10;20", "&DHP;200;0;21100;10;"});
}

// A line, then a circle, each a document of its own.
const char* const TwoDocuments
    = "<drawing><svg><line x2=\"1\" y2=\"1\"/></svg><svg><circle cx=\"5\" cy=\"5\" r=\"1\"/></svg></drawing>";

std::wstring ResultLine(LocalizedStringCode code, const std::string& name, int error)
{
    std::wstring line;
    FileProcessor::AppendResultLine(code, CUtils::StringUTF8ToWstring(name), error, line);
    return line;
}

std::function<TextMatcher(const fs::path&)> Exactly(const std::wstring& text)
{
    return [text](const fs::path&) -> TextMatcher { return Eq(text); };
}

TEST_F(PackageOutcomes, EachPackageIsAnsweredAsItsFilesDeserve)
{
    const std::wstring cadastre = ResultLine(LocalizedStringCode::STR_CADASTRE, "", 0);
    const std::wstring nothingMade = Localized(LocalizedStringCode::STR_ERROR_PROCESSING_DOWNLOADED_FILES);
    const std::wstring unparsed = Localized(LocalizedStringCode::STR_PROCESSING_FILE_ERROR);
    const auto fill = [](const std::string& name) { return ResultLine(LocalizedStringCode::STR_FILL, name, 0); };
    const Outcome rows[] = {
        {"a cadastral map is converted and drawn", {{"parcel.vfk", ParcelVfk()}}, {}, false,
            EComponentDrawingDocuments, true, Exactly(cadastre), {"-- processed ok, detected component: 8"}, {}, {},
            {{std::to_string(Host::PolylineElement), 1}}},
        {"a cadastral file that does not parse", {{"parcel.vfk", ""}}, {}, false, 0, false, Exactly(nothingMade),
            {"-- processed error, detected component: 32"}, {}, {}, {}},
        {"a cadastral file with nothing to draw",
            {{"empty.vfk", vfk::Lines({vfk::Header, vfk::Sobr, vfk::Sbp, vfk::Hp, vfk::Op, vfk::Ob, "&K"})}}, {},
            false, 0, false, Exactly(nothingMade), {"-- processed error, detected component: 32"},
            {"HandleMessageQueue 17"}, {}, {}},
        {"a drawing whose first document of two is cancelled", {{"map.svg", TwoDocuments}}, {}, true, 0, false,
            Exactly(cadastre), {"Document 1 of 2 failed: 1", "-- processed error, detected component: 8"},
            {"Document 2 of 2 failed"}, {"Error while processing HandleCustomUserMessage ECreateParsedDocuments err: -5"},
            {{"circle", 1}}},
        {"a drawing whose documents the host refuses", {{"map.svg", TwoDocuments}}, {"ACAPI_CallUndoableCommand"},
            false, 0, false, Exactly(ResultLine(LocalizedStringCode::STR_CADASTRE, "", APIERR_COMMANDFAILED)),
            {"Document 1 of 2 failed: " + std::to_string(APIERR_COMMANDFAILED),
                "Document 2 of 2 failed: " + std::to_string(APIERR_COMMANDFAILED)},
            {}, {"Error while processing HandleCustomUserMessage ECreateParsedDocuments err: -5"}, {}},
        {"a catalogue that does not parse", {{"broken.xml", "<Catalogue><Fill Name=\"Plain\">"}}, {}, false, 0, false,
            [&unparsed](const fs::path& folder) -> TextMatcher {
                std::wstring line = unparsed;
                CUtils::ReplaceAllSubstrings(line, L"{0}", (folder / "broken.xml").wstring());
                return Eq(line);
            },
            {"failed to parse source file: ", "-- processed error, detected component: 16"},
            {"-- file not processed as attributes"}, {}, {}},
        {"the third file of five raises",
            {{"1.xml", Catalogue("FillA")}, {"2.xml", Catalogue("FillB")},
                // A name the XML reader takes and the project settings refuse.
                {"3.xml", "<Settings><units\x7f>m</units\x7f></Settings>"}, {"4.xml", Catalogue("FillD")},
                {"5.xml", Catalogue("FillE")}},
            {}, false, EComponentCatalogue, false,
            [&fill](const fs::path&) -> TextMatcher {
                return AllOf(StartsWith(L"Error - KXException while DoProcessFile "), HasSubstr(L"units\x7f"),
                    EndsWith(fill("FillD") + fill("FillE")), Not(HasSubstr(fill("FillA"))),
                    Not(HasSubstr(fill("FillB"))));
            },
            {"Error - KXException while DoProcessFile "}, {}, {}, {}},
    };
    for (const Outcome& row : rows)
        Check(row);
}

} // namespace
} // namespace korvex::test
