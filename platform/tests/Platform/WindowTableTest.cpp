/*
 * Checks the window table: lookup by part of a caption, message-only windows, and the life of a
 * handle. The table is shared static state, so each test destroys the windows it creates.
 */
#include <gtest/gtest.h>

#include "Platform/WindowTable.h"

using namespace Platform;

TEST(WindowTable, TopLevelWindowsAreFoundByCaptionMessageWindowsAreNot)
{
    const WindowHandle hidden = WindowTable::CreateMessageWindow("Korvex CEF", "Korvex CEF", [](const WindowMessage&) { return true; });
    const WindowHandle main = WindowTable::CreateTopLevelWindow("HostMain", "Project - Host");
    // The hidden window's caption contains this text, but message-only windows are left out of the
    // search.
    EXPECT_EQ(WindowTable::FindTopLevelByCaption("CEF"), NoWindow);
    EXPECT_EQ(WindowTable::FindTopLevelByCaption("Project"), main);
    // The search must follow the new title, not the one given at creation.
    EXPECT_TRUE(WindowTable::SetTitle(main, "CriteriaList TabPage"));
    EXPECT_EQ(WindowTable::FindTopLevelByCaption("TabPage"), main);
    EXPECT_TRUE(WindowTable::Find(hidden)->messageOnly);
    EXPECT_FALSE(WindowTable::ProcedureOf(main));
    EXPECT_TRUE(WindowTable::ProcedureOf(hidden));

    EXPECT_TRUE(WindowTable::Destroy(main));
    // Destroying a window twice is harmless, and the second call reports false.
    EXPECT_FALSE(WindowTable::Destroy(main));
    EXPECT_EQ(WindowTable::FindTopLevelByCaption("TabPage"), NoWindow);
    EXPECT_FALSE(WindowTable::SetTitle(main, "gone"));
    EXPECT_TRUE(WindowTable::Destroy(hidden));
}

TEST(WindowTable, HandlesAreNeverReused)
{
    const WindowHandle first = WindowTable::CreateTopLevelWindow("A", "A");
    WindowTable::Destroy(first);
    const WindowHandle second = WindowTable::CreateTopLevelWindow("A", "A");
    // Even with the same class and title the handle differs, so a stale handle cannot reach a
    // newer window.
    EXPECT_NE(first, second);
    EXPECT_FALSE(WindowTable::Find(first).has_value());
    WindowTable::Destroy(second);
}
