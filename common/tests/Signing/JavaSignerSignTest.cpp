// Signing with the Java signer's stand-in on the installed Java runtime: the task
// it receives, the events of the run, and the message of a failed run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Signing/JavaSignerFixture.h"
#include "Signing/SignerInterface.h"
#include "Signing/SignerProgressEvent.h"

namespace korvex::test {
namespace {

// The two rectangles, pages and angles differ so that a test can tell which image was used. The
// fractions show whether a number stays a double or is cut to an integer on its way into the task.
const std::string TwoImagesToSign = R"([
  {"QRCodeRectangle": {"X": 10, "Y": 20, "Width": 30, "Height": 40}, "Page": 1, "Angle": 0,
   "Identificator": "first"},
  {"QRCodeRectangle": {"X": 110.5, "Y": 120.25, "Width": 35, "Height": 45}, "Page": 3, "Angle": -90.75,
   "Identificator": "second"}
])";

using Pairs = std::vector<std::pair<int, std::wstring>>;

struct Event {
    int code;
    std::wstring fileName;
};

class JavaSignerSign : public JavaSignerFixture {
protected:
    KXConfigPdfParameters Request() const
    {
        KXConfigPdfParameters request;
        request.thumbprint = "0a1b2c3d";
        request.tsa = "http://127.0.0.1:9/tsa";
        request.tsaUser = "stamp-user";
        request.tsaPass = TsaPassword;
        // The accented letter shows whether text outside ASCII survives the way into the task.
        request.reason = "Schváleno";
        request.location = "Praha";
        request.contact = "office@example.cz";
        request.image = "/images/stamp.png";
        request.toIncludeSignature = true;
        return request;
    }

    // Clears the message but not the listener, so events add up over calls; a test that signs more
    // than once has to clear them itself.
    bool Sign(std::vector<std::filesystem::path> files)
    {
        std::vector<std::wstring> paths;
        for (const std::filesystem::path& file : files)
            paths.push_back(WidePath(file));
        KXConfigPdfParameters request = Request();
        m_message.clear();
        return m_signer.Sign(paths, request, m_message, m_listener);
    }

    // The events other than "file started", in order.
    std::vector<Event> Outcomes() const
    {
        std::vector<Event> outcomes;
        for (const SignerProgressEvent& event : m_listener.events) {
            if (event.code != SignerProgressEvent::EFileStarted)
                outcomes.push_back({event.code, event.fileName});
        }
        return outcomes;
    }

    // Pairs have the comparison that EXPECT_EQ needs, which Event lacks.
    static Pairs AsPairs(const std::vector<Event>& events)
    {
        Pairs pairs;
        for (const Event& event : events)
            pairs.emplace_back(event.code, event.fileName);
        return pairs;
    }

    SignerInterface m_signer;
    RecordingListener m_listener;
    std::wstring m_message;
    ScopedSignerTexts m_texts;
};

TEST_F(JavaSignerSign, SignsEveryFileOnItsLastImageWithTheRequestInTheTask)
{
    Script({{"results", TwoImagesToSign}});
    const std::filesystem::path a = NewPdf("a.pdf");
    const std::filesystem::path b = NewPdf("b.pdf");
    EXPECT_TRUE(Sign({a, b}));
    EXPECT_EQ(m_message, L"");
    EXPECT_EQ(AsPairs(Outcomes()), (Pairs{{0, L"a.pdf_signed.pdf"}, {0, L"b.pdf_signed.pdf"}}));
    // Both files are new, so each needs its own analysis run, and one more run signs them
    // together: 2 + 1 = 3. That signing run is the last one, so Task() below returns its task.
    EXPECT_EQ(Runs(), 3);

    const Json::Value task = Task();
    EXPECT_EQ(task["task"].asString(), "sign");
    EXPECT_EQ(task["thumbprint"].asString(), "0a1b2c3d");
    EXPECT_EQ(task["tsaUser"].asString(), "stamp-user");
    EXPECT_EQ(task["tsaPass"].asString(), TsaPassword);
    EXPECT_EQ(task["reason"].asString(), "Schváleno");
    EXPECT_TRUE(task["toIncludeSignature"].asBool());
    ASSERT_EQ(task["documents"].size(), 2u);
    const Json::Value& document = task["documents"][1];
    EXPECT_EQ(document["input"].asString(), b.string());
    EXPECT_EQ(document["page"].asInt(), 3);
    EXPECT_EQ(document["rect"]["x"].asDouble(), 110.5);
    EXPECT_EQ(document["rect"]["y"].asDouble(), 120.25);
    EXPECT_EQ(document["rect"]["width"].asDouble(), 35);
    EXPECT_EQ(document["rect"]["height"].asDouble(), 45);
    // The angle is cut towards zero: -90.75 becomes -90, not -91.
    EXPECT_EQ(document["angle"].asInt(), -90);
    EXPECT_EQ(document["imageId"].asString(), "second");
    EXPECT_EQ(document["location"].asString(), "");
}

TEST_F(JavaSignerSign, AFileWithoutImagesKeepsAnEmptyPlacement)
{
    // An empty result list is a valid analysis, so the file is still signed. A missing member
    // would also read as 0 or as empty text here, since jsoncpp converts null that way.
    Script({{"results", "[]"}});
    EXPECT_TRUE(Sign({NewPdf("a.pdf")}));
    const Json::Value task = Task();
    const Json::Value& document = task["documents"][0];
    EXPECT_EQ(document["page"].asInt(), 0);
    EXPECT_EQ(document["rect"]["width"].asDouble(), 0);
    EXPECT_EQ(document["imageId"].asString(), "");
}

TEST_F(JavaSignerSign, AnErrorAfterTwoFilesNamesTheThird)
{
    Script({{"results", "[]"}, {"errorAfter", "2"}, {"signExit", "1"}});
    EXPECT_FALSE(Sign({NewPdf("a.pdf"), NewPdf("b.pdf"), NewPdf("c.pdf")}));
    EXPECT_EQ(AsPairs(Outcomes()), (Pairs{{0, L"a.pdf_signed.pdf"}, {0, L"b.pdf_signed.pdf"}, {-13, L"c.pdf"}}));
    EXPECT_EQ(m_message, L"An error occurred after 2 signed files\n");
    // Calling back() on an empty vector is undefined, so the test stops here if no event came.
    ASSERT_FALSE(m_listener.events.empty());
    EXPECT_EQ(m_listener.events.back().message, m_message);
}

TEST_F(JavaSignerSign, AnErrorAfterEveryFileNamesTheLast)
{
    // With all three files signed, the count 3 lies past the end of the list, so the last file is
    // blamed. c.pdf therefore appears twice, once as signed and once with the error.
    Script({{"results", "[]"}, {"errorAfter", "3"}, {"signExit", "1"}});
    EXPECT_FALSE(Sign({NewPdf("a.pdf"), NewPdf("b.pdf"), NewPdf("c.pdf")}));
    EXPECT_EQ(AsPairs(Outcomes()),
        (Pairs{{0, L"a.pdf_signed.pdf"}, {0, L"b.pdf_signed.pdf"}, {0, L"c.pdf_signed.pdf"}, {-13, L"c.pdf"}}));
}

TEST_F(JavaSignerSign, AMissingFileIsReportedFirstAndALaterErrorNamesTheFileTheSignerGot)
{
    // The missing file is dropped before the run, so the signer gets a.pdf and c.pdf. After one
    // signed file, index 1 of that shorter list is c.pdf; in the caller's list it would wrongly be
    // missing.pdf.
    Script({{"results", "[]"}, {"errorAfter", "1"}, {"signExit", "1"}});
    const std::filesystem::path missing = m_work / "missing.pdf";
    EXPECT_FALSE(Sign({NewPdf("a.pdf"), missing, NewPdf("c.pdf")}));
    EXPECT_EQ(AsPairs(Outcomes()), (Pairs{{-13, L"missing.pdf"}, {0, L"a.pdf_signed.pdf"}, {-13, L"c.pdf"}}));
    EXPECT_EQ(m_listener.events.front().message, L"PDF file not found: " + WidePath(missing));
    EXPECT_EQ(Task()["documents"].size(), 2u);
}

TEST_F(JavaSignerSign, WithoutTheErrorPhraseTheLastLineThatBeginsWithALetterIsTheMessage)
{
    // Of the three lines, the second begins with a blank and is passed over, and the third wins
    // over the first because it comes later.
    Script({{"results", "[]"}, {"lines", "First line\n  indented detail\nThird line\n"}, {"signExit", "2"}});
    EXPECT_FALSE(Sign({NewPdf("a.pdf"), NewPdf("b.pdf"), NewPdf("c.pdf")}));
    EXPECT_EQ(m_message, L"Third line");
    // The exit code 2 makes the call fail, but it adds no error event: the three outcomes are the
    // three signed files.
    EXPECT_EQ(Outcomes().size(), 3u);
    EXPECT_EQ(Outcomes().back().code, 0);
}

TEST_F(JavaSignerSign, FailuresBeforeTheRunGiveTheirMessages)
{
    struct Case {
        const char* name;
        std::string settings;
        bool fileExists;
        std::wstring message;
        Pairs events;
    };
    const std::vector<Case> cases = {
        {"every file missing", "", false,
            L"Failed to sign the PDF using the external Java signer: Document parameters cannot be null or empty.",
            {{-13, L"gone.pdf"}, {-13, L"also gone.pdf"}}},
        // The first file's analysis needs the runtime already.
        {"no Java", "java_path=/nonexistent/java\r\njava_search_roots=/nonexistent", true,
            L"Failed to sign the PDF using the external Java signer: Java executable path is not configured.", {}},
    };
    for (const Case& row : cases) {
        Configure(row.settings);
        // The runtime found for the previous row would otherwise still be used, and the row
        // without Java would not fail.
        JavaSignerHelper::ForgetJavaForTests();
        Script({{"results", "[]"}});
        m_listener.events.clear();
        // The second path exists in neither row. In the row without Java it still gets no event,
        // because the work ends at the first file's analysis.
        const std::filesystem::path file = row.fileExists ? NewPdf("gone.pdf") : m_work / "gone.pdf";
        EXPECT_FALSE(Sign({file, m_work / "also gone.pdf"})) << row.name;
        EXPECT_EQ(m_message, row.message) << row.name;
        EXPECT_EQ(AsPairs(Outcomes()), row.events) << row.name;
        EXPECT_EQ(Runs(), 0) << row.name;
    }
}

TEST_F(JavaSignerSign, AnEmptyListFails)
{
    std::vector<std::wstring> none;
    KXConfigPdfParameters request = Request();
    // Sign() of the fixture is passed by to hand over a list without any path. The message is the
    // same as when every file is missing, but there is no file that an event could name.
    EXPECT_FALSE(m_signer.Sign(none, request, m_message, m_listener));
    EXPECT_EQ(m_message,
        L"Failed to sign the PDF using the external Java signer: Document parameters cannot be null or empty.");
    EXPECT_TRUE(m_listener.events.empty());
}

} // namespace
} // namespace korvex::test
