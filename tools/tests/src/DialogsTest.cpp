// The dialog layout kit places items as its rules say, and the question, alert
// and input dialogs answer what the host's dialog script clicks and types.
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>

#include "Config/LocalizationManager.h"
#include "DG/DialogScript.h"
#include "DG/Panel.h"
#include "DG/TextItems.h"
#include "Dialogs/AlignLayout.h"
#include "Dialogs/CardLayout.h"
#include "Dialogs/DockLayout.h"
#include "Dialogs/FlowLayout.h"
#include "Dialogs/QuestionDialog.h"
#include "support/ScopedMainThread.h"

namespace {

using Rects = std::vector<DG::Rect>;

// Layouts leave out hidden items, so a test item has to be shown before it can take up space.
DG::UserItem* Shown(DG::Panel& panel)
{
    auto* item = new DG::UserItem(panel, DG::Rect{});
    item->Show();
    return item;
}

// One row of the table test: the rectangles that run returns are compared with expected position
// by position, so a case may return only those items it cares about.
struct LayoutCase {
    const char* name;
    // Builds, lays out and answers the rectangles of the items it made, in order.
    std::function<Rects(DG::Panel&)> run;
    Rects expected;
};

Rects RectsOf(const std::vector<DG::Item*>& items)
{
    Rects rects;
    for (const DG::Item* item : items)
        rects.push_back(item->GetRect());
    return rects;
}

TEST(LayoutKit, PlacesItemsByItsRules)
{
    const std::vector<LayoutCase> cases = {
        {"a stretched vertical flow shares the height among children without one",
            [](DG::Panel& panel) {
                // The second and third child prefer 20 each, which leaves 60 - 20 - 20 = 20 for
                // the first, whose preferred height is 0. Their preferred widths are 0 too, yet
                // each child gets the full width of 100.
                FlowLayout flow(false, 0, 0, true);
                std::vector<DG::Item*> items{Shown(panel), Shown(panel), Shown(panel)};
                flow.Add(items[0], 0, {0, 0}).Add(items[1], 0, {0, 20}).Add(items[2], 0, {0, 20});
                flow.SetBounds(0, 0, 100, 60);
                return RectsOf(items);
            },
            {{0, 0, 100, 20}, {0, 20, 100, 40}, {0, 40, 100, 60}}},
        {"a dock's top takes its preferred height, the centre the rest",
            [](DG::Panel& panel) {
                DockLayout dock(0, -1, 0, 0);
                std::vector<DG::Item*> items{Shown(panel), Shown(panel)};
                // Only the height of the top's preferred size counts: its width of 10 is stretched
                // to 100, and the centre starts at 30 and keeps the remaining 70.
                dock.Add(items[0], DockTop, {10, 30}).Add(items[1], DockCenter, {0, 0});
                dock.SetBounds(0, 0, 100, 100);
                return RectsOf(items);
            },
            {{0, 0, 100, 30}, {0, 30, 100, 100}}},
        {"a hidden top leaves the centre the whole rectangle",
            [](DG::Panel& panel) {
                DockLayout dock(0, -1, 0, 0);
                std::vector<DG::Item*> items{Shown(panel), Shown(panel)};
                // The item still asks for a height of 30 when it is added, so the result shows
                // that visibility, not the preferred size, decides whether an edge takes space.
                items[0]->Hide();
                dock.Add(items[0], DockTop, {10, 30}).Add(items[1], DockCenter, {0, 0});
                dock.SetBounds(0, 0, 100, 100);
                return Rects{items[1]->GetRect()};
            },
            {{0, 0, 100, 100}}},
        {"a 15 x 15 centre at 50 % in 20 x 15 sits at offset 2 between margins 2 and 3",
            [](DG::Panel& panel) {
                // The spare width is 20 - 15 = 5, and 50 % of it is 2.5, cut to 2. The left margin
                // therefore runs from 0 to 2, the centre from 2 to 17, and the right margin gets
                // the odd unit, 17 to 20. The spare height is 0, so all three are 15 high.
                AlignLayout align(15, 15, 50, 50);
                std::vector<DG::Item*> items{Shown(panel), Shown(panel), Shown(panel)};
                align.Add(items[0], DockCenter, {15, 15}).Add(items[1], DockLeft, {0, 0}).Add(items[2], DockRight, {0, 0});
                align.SetBounds(0, 0, 20, 15);
                return RectsOf(items);
            },
            {{2, 0, 17, 15}, {0, 0, 2, 15}, {17, 0, 20, 15}}},
        {"a card index past the cards changes nothing",
            [](DG::Panel& panel) {
                CardLayout cards;
                std::vector<DG::Item*> items{Shown(panel), Shown(panel)};
                cards.Add(items[0], 0, {0, 0}).Add(items[1], 0, {0, 0});
                cards.SetBounds(0, 0, 50, 50);
                // Two cards have the indices 0 and 1, so 2 is the first index out of range. The
                // first card must stay current and visible.
                cards.SetCurrent(2);
                EXPECT_EQ(cards.GetCurrent(), 0);
                EXPECT_TRUE(items[0]->IsVisible());
                EXPECT_FALSE(items[1]->IsVisible());
                // Both rectangles are expected to be the full bounds: the hidden card is sized
                // along with the current one.
                return RectsOf(items);
            },
            {{0, 0, 50, 50}, {0, 0, 50, 50}}},
        {"a cleared dock places nothing",
            [](DG::Panel& panel) {
                DockLayout dock(0, 0, 0, 0);
                dock.Add(Shown(panel), DockCenter, {5, 5});
                // Clearing comes before SetBounds, and the preferred size of 0 x 0 afterwards
                // shows that the 5 x 5 child no longer counts.
                dock.Clear();
                dock.SetBounds(0, 0, 10, 10);
                EXPECT_EQ(dock.GetPreferredSize(), (DG::Point{0, 0}));
                return Rects{};
            },
            {}},
    };
    for (const LayoutCase& c : cases) {
        // Each case gets a fresh panel, so items made by one case cannot influence the next.
        DG::Panel panel(350, 210);
        EXPECT_EQ(c.run(panel), c.expected) << c.name;
    }
}

// The height is 20 + 5 + 20 + 5 = 50, with a gap after the last child as well, and the width is
// the widest child's 30. Had the null item been counted, its height of 10 and another gap would
// make it 65.
TEST(LayoutKit, AFlowCountsTheGapAfterEveryChildAndANullItemAddsNothing)
{
    DG::Panel panel(100, 100);
    FlowLayout flow(false, 0, 5, false);
    // Add answers the flow itself even for a null item, so a chain of Add calls can go on after
    // one.
    Layout& same = flow.Add(nullptr, 0, {10, 10});
    EXPECT_EQ(&same, &flow);
    flow.Add(Shown(panel), 0, {10, 20}).Add(Shown(panel), 0, {30, 20});
    EXPECT_EQ(flow.GetPreferredSize(), (DG::Point{30, 50}));
}

// Text counts only once a line break ends it: 500 characters without a break measure 0, while 58
// characters with one measure 2. An empty line adds 1, which makes 1 + 2 = 3 for the last case.
TEST(LayoutKit, LongMessagesCountTheirLines)
{
    EXPECT_EQ(QuestionDialog::MessageLineMeasure(std::wstring(500, L'x')), 0);
    EXPECT_EQ(QuestionDialog::MessageLineMeasure(std::wstring(58, L'x') + L"\n"), 2);
    EXPECT_EQ(QuestionDialog::MessageLineMeasure(L"\n" + std::wstring(58, L'x') + L"\n"), 1 + 2);
}

std::string Text(LocalizedStringCode code)
{
    return LocalizationManager::Get(code);
}

// The dialog script is shared static state, so every test here starts by resetting it and ends by
// checking that it was used up. A test queues an answer with Expect before it opens the dialog,
// because the call returns only after the dialog has been answered.
class Dialogs : public testing::Test {
protected:
    void SetUp() override
    {
        DG::DialogScript::Reset();
    }
    void TearDown() override
    {
        EXPECT_EQ(DG::DialogScript::Failures(), std::vector<std::string>());
        // An answer left over means that a dialog the test expected was never opened.
        EXPECT_EQ(DG::DialogScript::PendingAnswers(), 0u);
    }
    // Dialogs run on the host's main thread only.
    korvex::test::ScopedMainThread mainThread;

    // The visible items of that kind in the last dialog shown.
    static std::vector<DG::ShownItem> Visible(DG::ItemKind kind)
    {
        // Only the last dialog is searched, so a test has to look at one dialog's items before it
        // opens the next. With no dialog shown the list is empty.
        std::vector<DG::ShownItem> items;
        const std::vector<DG::ShownDialog> shown = DG::DialogScript::Shown();
        if (shown.empty())
            return items;
        for (const DG::ShownItem& item : shown.back().items)
            if (item.kind == kind && item.visible)
                items.push_back(item);
        return items;
    }
};

TEST_F(Dialogs, AQuestionIsYesOnlyForYes)
{
    for (const auto& [button, answer] : std::vector<std::pair<std::string, bool>>{
             {Text(LocalizedStringCode::STR_YES), true}, {Text(LocalizedStringCode::STR_NO), false}, {"", false}}) {
        DG::DialogScript::Expect({"", {}, {}, button});
        EXPECT_EQ(ShowQuestionDialog(LocalizedStringCode::STR_OK, LocalizedStringCode::STR_WARNING), answer) << button;
    }
    // This looks at the dialog of the last loop round only.
    EXPECT_TRUE(Visible(DG::ItemKind::CheckBox).empty()) << "no label, no check box";
}

TEST_F(Dialogs, ALongMessageScrollsAndALongLineDoesNot)
{
    // Twelve short lines, each ended by a break, are enough to move the message into a scrolling
    // edit field. The 2000 characters further down contain no break, so they stay in a plain text
    // item however long they are.
    std::wstring lines;
    for (int line = 0; line < 12; ++line)
        lines += L"short\n";
    DG::DialogScript::Expect({"", {}, {}, Text(LocalizedStringCode::STR_OK)});
    ShowAlertDialog(GS::UniString::FromWide(lines), GS::UniString::FromUtf8("Title"));
    EXPECT_EQ(Visible(DG::ItemKind::MultiLineEdit).size(), 1u);

    DG::DialogScript::Expect({"Title", {}, {}, Text(LocalizedStringCode::STR_OK)});
    ShowAlertDialog(GS::UniString::FromWide(std::wstring(2000, L'x')), GS::UniString::FromUtf8("Title"));
    EXPECT_TRUE(Visible(DG::ItemKind::MultiLineEdit).empty());
}

TEST_F(Dialogs, TheInputDialogAnswersWhatWasTypedOnlyOnOk)
{
    DG::DialogScript::Expect({"", {{DG::ItemKind::TextEdit, 0, "anna"}, {DG::ItemKind::PasswordEdit, 0, "secret"}}, {},
        Text(LocalizedStringCode::STR_OK)});
    GS::UniString user;
    GS::UniString password;
    EXPECT_TRUE(ShowInputDialog(GS::UniString::FromUtf8("Log in"), LocalizedStringCode::STR_LOGIN_TITLE, user, password));
    EXPECT_EQ(user.ToUtf8(), "anna");
    EXPECT_EQ(password.ToUtf8(), "secret");
    const std::vector<DG::ShownItem> texts = Visible(DG::ItemKind::LeftText);
    const DG::ShownItem edit = Visible(DG::ItemKind::TextEdit).at(0);
    const DG::ShownItem secret = Visible(DG::ItemKind::PasswordEdit).at(0);
    // The two field labels are the last two texts, so they are taken from the end, whatever texts
    // come before them. The three items at least are those labels and one more text above.
    ASSERT_GE(texts.size(), 3u);
    const DG::Rect userLabel = texts[texts.size() - 2].rect;
    const DG::Rect passwordLabel = texts.back().rect;
    EXPECT_EQ(userLabel.GetHeight(), 20);
    // Label and field are stacked without a gap: each top equals the bottom of the item before it,
    // in the order user label, user field, password label, password field.
    EXPECT_EQ(edit.rect.top, userLabel.bottom);
    EXPECT_EQ(passwordLabel.top, edit.rect.bottom);
    EXPECT_EQ(secret.rect.top, passwordLabel.bottom);
    EXPECT_EQ(secret.rect.GetHeight(), 20);

    // The variable user still holds "anna" from the first dialog. Finding it unchanged after
    // "bert" was typed shows that a cancelled dialog does not write to its output arguments.
    DG::DialogScript::Expect({"", {{DG::ItemKind::TextEdit, 0, "bert"}}, {}, Text(LocalizedStringCode::STR_CANCEL)});
    EXPECT_FALSE(ShowInputDialog(GS::UniString::FromUtf8("Log in"), LocalizedStringCode::STR_LOGIN_TITLE, user, password));
    EXPECT_EQ(user.ToUtf8(), "anna");
}

TEST_F(Dialogs, EnterAnswersOkAndEscAnswersCancel)
{
    // The key stands where the other tests give a button's text, so this dialog is closed from the
    // keyboard. It must still hand over what was typed, as a click on OK does.
    DG::DialogScript::Expect({"", {{DG::ItemKind::TextEdit, 0, "anna"}}, {}, DG::EnterKey});
    GS::UniString user;
    GS::UniString password;
    EXPECT_TRUE(ShowInputDialog(GS::UniString::FromUtf8("Log in"), LocalizedStringCode::STR_LOGIN_TITLE, user, password));
    EXPECT_EQ(user.ToUtf8(), "anna");
    EXPECT_EQ(DG::DialogScript::Shown().back().defaultButton, Text(LocalizedStringCode::STR_OK));
    EXPECT_EQ(DG::DialogScript::Shown().back().cancelButton, Text(LocalizedStringCode::STR_CANCEL));

    // The same variable is passed again, so a value written on Esc would replace "anna".
    DG::DialogScript::Expect({"", {{DG::ItemKind::TextEdit, 0, "bert"}}, {}, DG::EscapeKey});
    EXPECT_FALSE(ShowInputDialog(GS::UniString::FromUtf8("Log in"), LocalizedStringCode::STR_LOGIN_TITLE, user, password));
    EXPECT_EQ(user.ToUtf8(), "anna");

    DG::DialogScript::Expect({"", {}, {}, DG::EnterKey});
    ShowAlertDialog(GS::UniString::FromUtf8("Done"), GS::UniString::FromUtf8("Title"));
    EXPECT_TRUE(DG::DialogScript::Shown().back().accepted);

    // Esc gives the same answer as No, so a caller cannot tell a closed question from a refused
    // one.
    DG::DialogScript::Expect({"", {}, {}, DG::EscapeKey});
    EXPECT_FALSE(ShowQuestionDialog(LocalizedStringCode::STR_OK, LocalizedStringCode::STR_WARNING))
        << "a question has no cancel button: Esc closes it";
    EXPECT_TRUE(DG::DialogScript::Shown().back().defaultButton.empty()) << "nor a default one";
}

} // namespace
