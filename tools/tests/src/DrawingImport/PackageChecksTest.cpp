// The checks of a package's "dir.conf" and ".download" texts.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>

#include "DrawingImport/PackageChecks.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using korvex::test::TempDir;

// A meta file's text, whether its check accepts it and the value it then reads.
struct PackageTextCase {
    const char* why;
    std::wstring text;
    // An accepted row also pins the value it reads. For a refused row only the false return
    // counts, so the empty value in such rows is a filler.
    bool accepted;
    std::wstring value;
};

// Takes the table by reference so that its length is deduced, and the reader as a plain function
// pointer, so both readers of this signature run through one loop.
template <std::size_t N>
void ExpectReadings(const PackageTextCase (&cases)[N], bool (*read)(const std::wstring&, std::wstring&))
{
    for (const PackageTextCase& row : cases) {
        // Fresh for each row, so a value read for an earlier row cannot satisfy a later one.
        std::wstring value;
        EXPECT_EQ(read(row.text, value), row.accepted) << row.why;
        if (row.accepted) {
            EXPECT_EQ(value, row.value) << row.why;
        }
    }
}

TEST(PackageChecks, ADirConfNamesOnlyPlainSegmentsBelowTheObjectsFolder)
{
    // One line end is dropped before the rest is judged: "sub\n\n" becomes "sub\n", which is
    // refused like "a\nb", and "\r\n" becomes the empty text, refused like "".
    const PackageTextCase cases[] = {
        {"one plain segment", L"sub", true, L"sub"},
        {"two segments", L"sub/deeper", true, L"sub/deeper"},
        {"a backslash separates too", L"sub\\deeper", true, L"sub/deeper"},
        {"the final CR LF is dropped", L"sub\r\n", true, L"sub"},
        {"the final LF is dropped", L"sub\n", true, L"sub"},
        {"only one line end is dropped", L"sub\n\n", false, L""},
        {"parent", L"..", false, L""},
        {"parent then a name", L"../x", false, L""},
        {"a name then the parent", L"x/../..", false, L""},
        {"the current folder", L"./x", false, L""},
        {"absolute", L"/abs", false, L""},
        {"drive prefix", L"C:\\x", false, L""},
        {"an empty segment", L"a//b", false, L""},
        {"a trailing separator", L"a/", false, L""},
        {"a line end inside", L"a\nb", false, L""},
        {"a tab", L"a\tb", false, L""},
        {"empty", L"", false, L""},
        {"only a line end", L"\r\n", false, L""},
    };
    ExpectReadings(cases, &PackageChecks::ReadSubfolder);
}

TEST(PackageChecks, ALinkInsideTheObjectsFolderThatLeadsOutIsRefused)
{
    TempDir dir("korvex-dirconf");
    const fs::path objects = dir.Path() / "objects";
    fs::create_directories(objects / "inside");
    fs::create_directories(dir.Path() / "outside");
    // "out" is a plain segment that the text check alone would accept. Only following the link on
    // disk shows that it leads to a sibling of the objects folder.
    fs::create_directory_symlink(dir.Path() / "outside", objects / "out");
    fs::create_directory_symlink(objects / "inside", objects / "alias");

    EXPECT_TRUE(PackageChecks::SubfolderStaysInside(objects.wstring(), L"inside"));
    // Only "inside" exists here, so the check has to accept a path whose later segments are still
    // to be created.
    EXPECT_TRUE(PackageChecks::SubfolderStaysInside(objects.wstring(), L"inside/new/deeper")) << "made later";
    EXPECT_TRUE(PackageChecks::SubfolderStaysInside(objects.wstring(), L"not-yet"));
    EXPECT_TRUE(PackageChecks::SubfolderStaysInside(objects.wstring(), L"alias")) << "a link that stays inside";
    EXPECT_FALSE(PackageChecks::SubfolderStaysInside(objects.wstring(), L"out"));
    // The missing last segment must not hide the link before it.
    EXPECT_FALSE(PackageChecks::SubfolderStaysInside(objects.wstring(), L"out/new"));
}

TEST(PackageChecks, ADownloadIsFetchedOnlyFromAWebAddress)
{
    // The scheme matches in either case, yet the address is returned as written. The control
    // character's literal is split because "\x01b" would be read as the single character 0x1B.
    const PackageTextCase cases[] = {
        {"http", L"http://127.0.0.1:1/file", true, L"http://127.0.0.1:1/file"},
        {"https with a line end", L"https://example.invalid/a.zip\r\n", true, L"https://example.invalid/a.zip"},
        {"the scheme in capitals", L"HTTP://127.0.0.1/x", true, L"HTTP://127.0.0.1/x"},
        {"a local file", L"file:///etc/passwd", false, L""},
        {"ftp", L"ftp://127.0.0.1/x", false, L""},
        {"a blank line", L"\n", false, L""},
        {"empty", L"", false, L""},
        {"a control character", L"http://127.0.0.1/a\x01" L"b", false, L""},
        {"a second line", L"http://127.0.0.1/a\nhttp://127.0.0.1/b", false, L""},
        {"leading blank", L" http://127.0.0.1/a", false, L""},
    };
    ExpectReadings(cases, &PackageChecks::ReadDownloadUrl);
}

} // namespace
