/*
 * Checks the data folder lookup by setting environment variables for the length of a scope and
 * comparing the paths that come out. The folder depends on KORVEX_PROGRAMDATA, XDG_DATA_HOME and
 * HOME, in that order, and the plugin folder is built on top of it.
 */
#include <gtest/gtest.h>

#include "Platform/DataFolders.h"
#include "support/ScopedEnvironment.h"

using korvex::test::ScopedEnvironment;

TEST(DataFolders, PlantedRootThenXdgDataHomeThenTheHomeFolder)
{
    struct Case {
        std::optional<std::string> planted, xdg, home;
        std::string expected;
    };
    // An empty planted root counts as none, a relative XDG path is passed over, and trailing
    // slashes go: "/srv/korvex//" gives "/srv/korvex".
    const Case cases[] = {
        {"/srv/korvex", "/xdg", "/home/u", "/srv/korvex"},
        {"/srv/korvex//", std::nullopt, "/home/u", "/srv/korvex"},
        {"", "/xdg/data/", "/home/u", "/xdg/data"},
        {std::nullopt, "relative/data", "/home/u", "/home/u/.local/share"},
        {std::nullopt, std::nullopt, "/home/u/", "/home/u/.local/share"},
        {std::nullopt, std::nullopt, "/", "/.local/share"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment planted("KORVEX_PROGRAMDATA", c.planted);
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(Platform::MachineDataFolder(), c.expected);
    }
}

TEST(DataFolders, HomeFolderFallsBackToTheAccount)
{
    ScopedEnvironment home("HOME", std::nullopt);
    EXPECT_FALSE(Platform::HomeFolder().empty());
}

TEST(DataFolders, PluginFolderLiesInTheMakersFolderOfTheDataFolder)
{
    ScopedEnvironment home("HOME", "/home/u");
    {
        ScopedEnvironment planted("KORVEX_PROGRAMDATA", "/srv/korvex/");
        EXPECT_EQ(Platform::PluginFolder(), "/srv/korvex/Korvex/Plugin");
    }
    // A root of "/" must not lead to "//Korvex/Plugin".
    ScopedEnvironment planted("KORVEX_PROGRAMDATA", "/");
    EXPECT_EQ(Platform::PluginFolder(), "/Korvex/Plugin");
}
