// Point input with the placement rectangle as feedback, against the stand-in's
// scripted answers: the point picked, a cancel, the four rubber lines at each
// cursor position, and the prompt as the host receives it.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "ACUtils.h"
#include "Config/LocalizationManager.h"
#include "GS/CodePageText.h"
#include "HostUtilsFixture.h"
#include "Library/utils.h"
#include "Runtime/UtilityState.h"
#include "support/LocalizationTestDb.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

using HostRuntime::DrawnLine;
using testing::ElementsAre;
using testing::Each;

// The scripted answers and the recorded lines are global, so they are emptied both before and
// after each test. A script left over would answer the next test's questions.
class PointInput : public HostUtilsFixture {
protected:
    void SetUp() override
    {
        HostUtilsFixture::SetUp();
        HostRuntime::Utilities() = {};
    }
    void TearDown() override
    {
        HostRuntime::Utilities() = {};
        HostUtilsFixture::TearDown();
    }
};

TEST_F(PointInput, AScriptedPointIsAnsweredAndACancelGivesFalse)
{
    // Each answer holds the cancel flag, the point, and the cursor positions fed to the feedback
    // before the answer. The cancel carries the point (7, 7, 7) so that a copy of it into the
    // caller's variable would be noticed.
    HostRuntime::Utilities().pointAnswers = {{false, {1, 2, 3}, {}}, {true, {7, 7, 7}, {}}};
    Host::Coord3 point{9, 9, 9};
    EXPECT_TRUE(CACUtils::PickPlacementPoint(4, 3, point, nullptr));
    EXPECT_EQ(point, (Host::Coord3{1, 2, 3}));
    EXPECT_FALSE(CACUtils::PickPlacementPoint(4, 3, point, nullptr));
    EXPECT_EQ(point, (Host::Coord3{1, 2, 3})) << "a cancel leaves the point";
    // The script is used up by now. The third question is still recorded, which is why three are
    // expected below.
    EXPECT_FALSE(CACUtils::PickPlacementPoint(4, 3, point, nullptr)) << "nothing left to answer";

    const auto& asked = HostRuntime::Utilities().askedPoints;
    ASSERT_EQ(asked.size(), 3u);
    // A null prompt reaches the host as an empty text.
    EXPECT_EQ(asked[0].prompt, "");
    EXPECT_THAT(asked[0].cursorForms, ElementsAre(38, 38, 38, 38, 38, 38, 38, 38));
}

TEST_F(PointInput, TheFeedbackDrawsTheRectangleRightAndDownFromTheCursor)
{
    HostRuntime::Utilities().pointAnswers = {{false, {0, 0, 0}, {{10, 20, 5}, {0, 0, -1}}}};
    Host::Coord3 point;
    ASSERT_TRUE(CACUtils::PickPlacementPoint(4, 3, point, nullptr));
    // The size is 4 by 3. From the cursor at (10, 20) the lines run to (14, 20), down to (14, 17),
    // left to (10, 17) and back to the start. The second position shows that each rectangle starts
    // from its own cursor and keeps that cursor's height.
    EXPECT_THAT(HostRuntime::Utilities().rubberLines,
        ElementsAre(DrawnLine{{10, 20, 5}, {14, 20, 5}, 1}, DrawnLine{{14, 20, 5}, {14, 17, 5}, 1},
            DrawnLine{{14, 17, 5}, {10, 17, 5}, 1}, DrawnLine{{10, 17, 5}, {10, 20, 5}, 1},
            DrawnLine{{0, 0, -1}, {4, 0, -1}, 1}, DrawnLine{{4, 0, -1}, {4, -3, -1}, 1},
            DrawnLine{{4, -3, -1}, {0, -3, -1}, 1}, DrawnLine{{0, -3, -1}, {0, 0, -1}, 1}));
    EXPECT_THAT(HostRuntime::Utilities().feedbackResults, Each(NoError));

    Environment().failingCalls = {"DRLI"};
    // No point input is running at this moment, and the answer is APIERR_REFUSEDCMD, not the
    // APIERR_GENERAL that a failed line gives inside an input.
    EXPECT_EQ(CACUtils::DrawPlacementRectangle({0, 0, 0}), APIERR_REFUSEDCMD) << "only during point input";
    HostRuntime::Utilities().pointAnswers = {{false, {0, 0, 0}, {{1, 1, 1}}}};
    ASSERT_TRUE(CACUtils::PickPlacementPoint(4, 3, point, nullptr));
    // The results add up over both inputs: two good ones from the first, with two cursor
    // positions, and the failed one from the second.
    EXPECT_THAT(HostRuntime::Utilities().feedbackResults, ElementsAre(NoError, NoError, APIERR_GENERAL));
}

class LocalizedPrompt : public PointInput {
protected:
    void TearDown() override
    {
        // Lets go of the test's localization database before the temporary directory, a member of
        // this class, is destroyed.
        LocalizationManager::ResetForTests(std::wstring(), nullptr);
        PointInput::TearDown();
    }
    TempDir m_dir{"korvex-prompt"};
};

TEST_F(LocalizedPrompt, IsCutTo255BytesInTheDefaultCodePage)
{
    // The text has 14 characters and then 300 times a letter that takes two bytes in UTF-8 but one
    // in Windows-1250. The prompt is thus 314 bytes in the code page, and a cut made on the UTF-8
    // text would keep far fewer letters.
    std::string text = "Umístěte mapu ";
    for (int i = 0; i < 300; ++i)
        text += "ž";
    CreateLocalizationDb(m_dir / "korvextools_loc.db", {{1, "en-GB", "en", "English", 9, "en"}},
        {{"STR_SELECT_PLACEMENT_POSITION", 1, text}});
    LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
    // A cancel is enough, because the prompt is recorded when the question is asked, whatever the
    // answer is.
    HostRuntime::Utilities().pointAnswers = {{true, {}, {}}};
    const LocalizedStringCode prompt = LocalizedStringCode::STR_SELECT_PLACEMENT_POSITION;
    Host::Coord3 point;
    EXPECT_FALSE(CACUtils::PickPlacementPoint(1, 1, point, &prompt));
    const std::string bytes = GS::UniString::FromUtf8(text).ToCStr(GS::CharCode::Default);
    ASSERT_EQ(HostRuntime::Utilities().askedPoints.size(), 1u);
    EXPECT_EQ(HostRuntime::Utilities().askedPoints[0].prompt, bytes.substr(0, 255));
    // Makes sure the conversion really went to the expected code page. The third character is one
    // byte there, while in UTF-8 this position would hold the first of two bytes.
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 0xED) << "í in Windows-1250";
}

} // namespace
} // namespace korvex::test
