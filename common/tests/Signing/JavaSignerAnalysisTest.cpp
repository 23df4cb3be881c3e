// QR-code analysis with the Java signer's stand-in on the installed Java runtime:
// one run per file content, shared by threads that ask at the same time; failed
// analyses are reported, not cached, and release the threads that wait for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Signing/JavaSignerFixture.h"
#include "Signing/SignerInterface.h"

namespace korvex::test {
namespace {

// The second entry has no "Image", which must be read as empty values instead of an error. The
// fractions .5, .25 and .75 are exact in a float, so the tests can compare with EXPECT_EQ.
const std::string TwoImages = R"([
  {"Image": {"ImagePath": "p1.png", "ImageWidth": 100, "ImageHeight": 50,
             "Bounds": {"X": 1, "Y": 2, "Width": 3, "Height": 4}},
   "QRCodeRectangle": {"X": 10, "Y": 20, "Width": 30, "Height": 40},
   "Page": 1, "Angle": 0, "IsFullImage": false, "Identificator": "first"},
  {"QRCodeRectangle": {"X": 110.5, "Y": 120.25, "Width": 35, "Height": 45},
   "Page": 3, "Angle": 90.75, "IsFullImage": true, "Identificator": "second"}
])";

// Redirects standard output for the life of the object.
class CapturedOutput {
public:
    // rdbuf installs the capture and returns the buffer it replaces, which the destructor puts
    // back. An object must therefore outlive the threads that print through it.
    CapturedOutput() : m_previous(std::cout.rdbuf(&m_capture)) {}
    ~CapturedOutput() { std::cout.rdbuf(m_previous); }
    std::string Text() { return m_capture.Text(); }

private:
    // Locked because a test reads the text while another thread may still be writing. Declared
    // before m_previous, whose initialiser hands its address to std::cout.
    LockedCapture m_capture;
    std::streambuf* m_previous;
};

class JavaSignerAnalysis : public JavaSignerFixture {
protected:
    std::vector<ImageDataDump> Images(const std::filesystem::path& pdf, std::wstring* warnings = nullptr)
    {
        std::wstring ignored;
        // GetFoundImages needs a string to write warnings to, so a caller who does not care gets a
        // local one.
        return m_signer.GetFoundImages(WidePath(pdf), warnings != nullptr ? *warnings : ignored);
    }

    // Turns the exception into its text. This also lets a failing analysis run in a std::thread,
    // where an exception that escaped would end the process.
    std::string FailureOf(const std::filesystem::path& pdf)
    {
        try {
            Images(pdf);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no failure";
    }

    SignerInterface m_signer;
};

TEST_F(JavaSignerAnalysis, ReadsTheImagesTheSignerReportsWithTheTaskItWasGiven)
{
    Script({{"results", TwoImages}});
    const std::filesystem::path pdf = NewPdf("plan.pdf");
    const std::vector<ImageDataDump> images = Images(pdf);

    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].Image.ImagePath, "p1.png");
    EXPECT_EQ(images[0].Image.Bounds.Height, 4.0f);
    EXPECT_EQ(images[0].QRCodeRectangle.Width, 30.0f);
    EXPECT_EQ(images[1].Page, 3);
    EXPECT_EQ(images[1].Angle, 90.75f);
    EXPECT_TRUE(images[1].IsFullImage);
    EXPECT_EQ(images[1].Identificator, "second");
    // The entry without "Image" gives an empty path.
    EXPECT_EQ(images[1].Image.ImagePath, "");

    const Json::Value task = Task();
    EXPECT_EQ(task["task"].asString(), "qrdetect");
    ASSERT_EQ(task["documents"].size(), 1u);
    EXPECT_EQ(task["documents"][0]["input"].asString(), pdf.string());
    EXPECT_EQ(task["documents"][0]["page"].asInt(), 0);
    // The run's own folder, which is gone again after the run.
    const std::string tempdir = task["tempdir"].asString();
    EXPECT_NE(tempdir.find("signing-"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(tempdir));
    EXPECT_EQ(Runs(), 1);
    // The two properties are looked for as one text, so their order and their being neighbours
    // count as well.
    EXPECT_NE(ReadFile(m_record.string() + ".args").find("file.encoding=UTF-8\njava.awt.headless=true\n"),
        std::string::npos);
}

TEST_F(JavaSignerAnalysis, ACopyUnderAnotherNameIsAnsweredFromTheCache)
{
    Script({{"results", TwoImages}});
    const std::filesystem::path pdf = NewPdf("plan.pdf");
    const std::vector<ImageDataDump> first = Images(pdf);
    std::filesystem::copy_file(pdf, m_work / "renamed copy.pdf");

    CapturedOutput output;
    // An answer from the cache leaves the caller's warnings untouched, which the preset text
    // shows.
    std::wstring warnings = L"kept";
    const std::vector<ImageDataDump> second = Images(m_work / "renamed copy.pdf", &warnings);
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(warnings, L"kept");
    EXPECT_EQ(output.Text(), "Cache hit. Returning cached results.\n");
}

TEST_F(JavaSignerAnalysis, TwoThreadsAskingAtOnceStartOneRunAndGetEqualLists)
{
    Script({{"results", TwoImages}, {"waitFor", m_release.string()}});
    const std::filesystem::path pdf = NewPdf("plan.pdf");
    CapturedOutput output;
    std::vector<ImageDataDump> first;
    std::vector<ImageDataDump> second;
    std::thread starter([&] { first = Images(pdf); });
    // The second thread starts once the run is on record. This fixes which thread runs the signer
    // and which one waits.
    ASSERT_TRUE(WaitUntil([&] { return Runs() == 1; }));
    std::thread waiter([&] { second = Images(pdf); });
    // The message appears before the waiting thread has a result, so it shows that the thread has
    // found the unfinished entry. Releasing earlier could let the run end first, and the test
    // would then check a plain cache hit.
    ASSERT_TRUE(WaitUntil([&] { return output.Text().find("Cache hit.") != std::string::npos; }));
    Release();
    starter.join();
    waiter.join();

    EXPECT_EQ(Runs(), 1);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].Identificator, first[1].Identificator);
    EXPECT_EQ(second[0].QRCodeRectangle.X, first[0].QRCodeRectangle.X);
}

TEST_F(JavaSignerAnalysis, AParseErrorReleasesTheWaitingThreadAndIsNotCached)
{
    // The 7 is valid JSON but no object, so the list fails at its second entry, and the good first
    // entry is not returned either.
    Script({{"results", "[{\"Page\": 1}, 7]"}, {"waitFor", m_release.string()}});
    const std::filesystem::path pdf = NewPdf("plan.pdf");
    CapturedOutput output;
    std::string firstFailure;
    std::string secondFailure;
    std::thread starter([&] { firstFailure = FailureOf(pdf); });
    ASSERT_TRUE(WaitUntil([&] { return Runs() == 1; }));
    std::thread waiter([&] { secondFailure = FailureOf(pdf); });
    ASSERT_TRUE(WaitUntil([&] { return output.Text().find("Cache hit.") != std::string::npos; }));
    Release();
    starter.join();
    waiter.join();

    EXPECT_EQ(firstFailure, "Failed to parse JSON output: Invalid JSON for ImageDataDump");
    // Released, the waiting thread found no result and ran the analysis itself.
    EXPECT_EQ(secondFailure, firstFailure);
    EXPECT_EQ(Runs(), 2);

    // The same file now succeeds with a third run, so neither failure was kept as the answer for
    // its content.
    Script({{"results", TwoImages}});
    EXPECT_EQ(Images(pdf).size(), 2u);
    EXPECT_EQ(Runs(), 3);
}

TEST_F(JavaSignerAnalysis, AFailedSignerIsAnErrorAndRunsAgainNextTime)
{
    // The results are there and readable, yet the exit code 1 alone makes the analysis fail.
    Script({{"results", TwoImages}, {"exit", "1"}});
    const std::filesystem::path pdf = NewPdf("plan.pdf");
    EXPECT_EQ(FailureOf(pdf), "The Java signer failed with exit code 1");
    EXPECT_EQ(Runs(), 1);

    std::string report = "kept ";
    EXPECT_EQ(m_signer.Analyze({WidePath(pdf)}, report), SignerInterface::AnalysisFailed);
    // A failure replaces the report, whereas the other outcomes of a run add to it.
    EXPECT_EQ(report, "Error during analysis: The Java signer failed with exit code 1");
    EXPECT_EQ(Runs(), 2);
    EXPECT_EQ(m_signer.GetDocumentLockLevel(WidePath(pdf)), 0);
}

TEST_F(JavaSignerAnalysis, ARuntimeWithoutHeapIsRunAgain)
{
    // The first two starts fail for lack of heap and the third succeeds, all within one call:
    // three runs and no error for the caller.
    Script({{"results", TwoImages}, {"heapFailures", "2"}});
    EXPECT_EQ(Images(NewPdf("plan.pdf")).size(), 2u);
    EXPECT_EQ(Runs(), 3);
}

TEST_F(JavaSignerAnalysis, TheLockLevelIsKnownOnlyAfterTheAnalysis)
{
    Script({{"results", "[]"}, {"lock", "NO_CHANGES (certified)"}});
    const std::filesystem::path pdf = NewPdf("plan.pdf");
    // Asking for the level starts no run; until the file has been analysed the answer is 0, the
    // same as for a missing file. An analysis without codes is enough to make the level known.
    EXPECT_EQ(m_signer.GetDocumentLockLevel(WidePath(pdf)), 0);
    EXPECT_EQ(Runs(), 0);
    EXPECT_TRUE(Images(pdf).empty());
    EXPECT_EQ(m_signer.GetDocumentLockLevel(WidePath(pdf)), 2);
    EXPECT_EQ(m_signer.GetDocumentLockLevel(WidePath(m_work / "missing.pdf")), 0);
}

TEST_F(JavaSignerAnalysis, ARelativePathIsReadInTheCurrentFolder)
{
    Script({{"results", TwoImages}});
    const std::filesystem::path pdf = NewPdf("plan.pdf");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_work.Path());
    std::wstring warnings;
    const size_t found = m_signer.GetFoundImages(L"plan.pdf", warnings).size();
    // The folder is put back before the checks, so a failed one does not leave later tests in the
    // temporary folder. The task must still name the full path.
    std::filesystem::current_path(previous);
    EXPECT_EQ(found, 2u);
    EXPECT_EQ(Task()["documents"][0]["input"].asString(), pdf.string());
}

TEST_F(JavaSignerAnalysis, AnalyzeReportsWhatItFound)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> script;
        int expected;
        std::string report;
    };
    // Each report starts as "before\n" and is added to, except in the last row, where the failure
    // replaces it. Warnings are joined without line breaks. A signer that delivers no results
    // counts as one that found nothing.
    const std::vector<Case> cases = {
        {"codes found", {{"results", TwoImages}}, SignerInterface::AnalysisFoundCodes,
            "before\nQR codes successfully detected.\n"},
        {"no codes", {{"results", "[]"}}, SignerInterface::AnalysisFoundNothing,
            "before\nNo QR codes detected in the PDF.\n"},
        {"no results at all", {}, SignerInterface::AnalysisFoundNothing, "before\nNo QR codes detected in the PDF.\n"},
        {"warnings come first", {{"results", "[]"}, {"lines", "[WARNING] fonts differ\nPdf difference: page 2\n"}},
            SignerInterface::AnalysisFoundNothing,
            "before\nWarning: [WARNING] fonts differWarning: Pdf difference: page 2No QR codes detected in the PDF.\n"},
        {"unreadable results", {{"results", "{\"Page\": 1}"}}, SignerInterface::AnalysisFailed,
            "Error during analysis: Failed to parse JSON output: Parsed JSON output is null or invalid: the results are "
            "not an array"},
    };
    for (const Case& row : cases) {
        Script(row.script);
        std::string report = "before\n";
        // The second path does not exist and changes nothing, because the first file alone is
        // analysed. Each row needs a fresh run, since a cached answer would repeat an earlier
        // row's outcome whatever the script says.
        EXPECT_EQ(m_signer.Analyze({WidePath(NewPdf("plan.pdf")), L"/not/looked/at.pdf"}, report), row.expected)
            << row.name;
        EXPECT_EQ(report, row.report) << row.name;
    }
}

TEST_F(JavaSignerAnalysis, AnalyzeWithoutAFirstFileOrWithoutFilesRunsNothing)
{
    Script({{"results", TwoImages}});
    std::string report;
    // A missing first file ends the call; the existing second one is not tried in its place.
    EXPECT_EQ(m_signer.Analyze({WidePath(m_work / "missing.pdf"), WidePath(NewPdf("plan.pdf"))}, report),
        SignerInterface::AnalysisFoundNothing);
    EXPECT_EQ(report, "PDF file not found.\n");
    report = "unchanged";
    // An empty list returns AnalysisFoundCodes without a run and leaves the report alone, so this
    // code does not by itself prove that a document was read.
    EXPECT_EQ(m_signer.Analyze({}, report), SignerInterface::AnalysisFoundCodes);
    EXPECT_EQ(report, "unchanged");
    EXPECT_EQ(Runs(), 0);
}

TEST_F(JavaSignerAnalysis, WithoutJavaTheAnalysisFails)
{
    // The work folder serves as the search root because it holds no runtime, so both the
    // configured path and the search come up empty.
    Configure("java_path=/nonexistent/java\r\njava_search_roots=" + m_work.Path().string());
    Script({{"results", TwoImages}});
    EXPECT_EQ(FailureOf(NewPdf("plan.pdf")), "Java executable path is not configured.");
    EXPECT_FALSE(m_signer.IsJavaInstalled());
    EXPECT_EQ(Runs(), 0);
}

TEST_F(JavaSignerAnalysis, AMissingFileFailsBeforeAnyRun)
{
    const std::filesystem::path missing = m_work / "missing.pdf";
    EXPECT_EQ(FailureOf(missing), "PDF file not found: " + missing.string());
    EXPECT_EQ(Runs(), 0);
}

} // namespace
} // namespace korvex::test
