/*
 * Parses one INI-like text and checks what value and subkey lookups return in the 64-bit and
 * 32-bit views. Three tests query a registry parsed in memory; the last writes the same text to a
 * temporary folder and loads it through the environment variable. An absent key or value gives
 * nullopt, whereas an existing key without children gives an empty list.
 */
#include <gtest/gtest.h>

#include "Platform/MachineRegistry.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

using namespace Platform;

namespace {

const char* const kText =
    "# machine settings\r\n"
    "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Beta]\r\n"
    "DisplayName = Beta \r\n"
    "InstallLocation=/opt/beta=1\r\n"
    "\r\n"
    "; another comment\n"
    "[SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/alpha/]\n"
    "DisplayName=Alpha\n"
    "displayname=Alpha 2\n"
    "[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
    "ProductId=00330-80000-00000-AA000\n"
    "[SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gamma]\n"
    "DisplayName=Gamma \xC4\x8D\n"
    "[broken\n"
    "stray line\n"
    "[]\n"
    "ignored=value\n";

const wchar_t* const kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

} // namespace

TEST(MachineRegistry, ValuesAreReadWithoutRegardToCase)
{
    const MachineRegistry registry = MachineRegistry::Parse(kText);
    const std::wstring beta = std::wstring(kUninstall) + L"\\Beta";
    // Blanks around the name are dropped but those around the value are kept, and the carriage
    // return goes with the line end.
    EXPECT_EQ(registry.StringValue(beta, L"DisplayName", RegistryView::Bits64), L" Beta ");
    // Only the first equals sign separates name from value, so the second stays in "/opt/beta=1".
    EXPECT_EQ(registry.StringValue(beta, L"installlocation", RegistryView::Bits64), L"/opt/beta=1");
    EXPECT_EQ(registry.StringValue(L"software/microsoft/windows/currentversion/uninstall/BETA/", L"DisplayName",
                  RegistryView::Bits64),
        L" Beta ");
    // The section sets this name twice in different case; the later line wins.
    EXPECT_EQ(registry.StringValue(std::wstring(kUninstall) + L"\\Alpha", L"DisplayName", RegistryView::Bits64),
        L"Alpha 2");
    EXPECT_EQ(registry.StringValue(beta, L"Missing", RegistryView::Bits64), std::nullopt);
    EXPECT_EQ(registry.StringValue(L"SOFTWARE\\Missing", L"DisplayName", RegistryView::Bits64), std::nullopt);
    EXPECT_EQ(registry.StringValue(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"ProductId",
                  RegistryView::Bits64),
        L"00330-80000-00000-AA000");
}

TEST(MachineRegistry, SubkeysOfDeclaredAndImpliedKeys)
{
    const MachineRegistry registry = MachineRegistry::Parse(kText);
    // Sorting ignores case: a plain character comparison would put "Beta" before "alpha". The
    // names keep the spelling of the text.
    EXPECT_EQ(registry.SubkeyNames(kUninstall, RegistryView::Bits64),
        (std::vector<std::wstring>{L"alpha", L"Beta"}));
    // Neither key has a section of its own; both exist because deeper paths pass through them.
    EXPECT_EQ(registry.SubkeyNames(L"SOFTWARE\\Microsoft", RegistryView::Bits64),
        (std::vector<std::wstring>{L"Windows", L"Windows NT"}));
    EXPECT_EQ(registry.SubkeyNames(L"SOFTWARE\\Nothing", RegistryView::Bits64), std::nullopt);
    EXPECT_EQ(registry.SubkeyNames(std::wstring(kUninstall) + L"\\Beta", RegistryView::Bits64),
        std::vector<std::wstring>{});
}

TEST(MachineRegistry, ThirtyTwoBitViewReadsTheRedirectedKeys)
{
    const MachineRegistry registry = MachineRegistry::Parse(kText);
    // The 32-bit view looks below SOFTWARE\Wow6432Node, where only Gamma is declared.
    EXPECT_EQ(registry.SubkeyNames(kUninstall, RegistryView::Bits32), std::vector<std::wstring>{L"Gamma"});
    EXPECT_EQ(registry.StringValue(std::wstring(kUninstall) + L"\\Gamma", L"DisplayName", RegistryView::Bits32),
        L"Gamma \u010D");
    // A key found only in the 64-bit part is not used as a fallback.
    EXPECT_EQ(registry.StringValue(std::wstring(kUninstall) + L"\\Beta", L"DisplayName", RegistryView::Bits32),
        std::nullopt);
    // A path that already names Wow6432Node is not redirected a second time.
    EXPECT_EQ(registry.SubkeyNames(L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                  RegistryView::Bits32),
        std::vector<std::wstring>{L"Gamma"});
}

TEST(MachineRegistry, LoadsThePlantedFileAndTreatsAMissingOneAsEmpty)
{
    korvex::test::TempDir root("korvex-registry");
    korvex::test::ScopedEnvironment planted("KORVEX_PROGRAMDATA", root.Path().string());
    EXPECT_EQ(MachineRegistryFile(), root.Path().string() + "/registry.ini");
    // This must run before the file is written; the second load then shows that the earlier empty
    // result was not kept.
    EXPECT_EQ(MachineRegistry::Load().SubkeyNames(kUninstall, RegistryView::Bits64), std::nullopt);
    korvex::test::WriteFile(root / "registry.ini", kText);
    EXPECT_EQ(MachineRegistry::Load().SubkeyNames(kUninstall, RegistryView::Bits64)->size(), 2u);
}
