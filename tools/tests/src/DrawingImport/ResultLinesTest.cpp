// The file processor's result lines, units value and box growth.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "Api/ErrorCodes.h"
#include "Config/LocalizationManager.h"
#include "DrawingImport/FileProcessor.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::wstring WideText(LocalizedStringCode code)
{
    return LocalizationManager::GetW(code);
}

// The code goes in by reference and comes back changed for one case: APIERR_ATTREXIST is reported
// as already existing and reset to 0, so a caller that tests the code afterwards sees success.
// Other errors keep their value.
TEST(ResultLines, TheStatusFollowsTheCodeAndAnExistingAttributeCountsAsMade)
{
    struct Row {
        const char* why;
        int code;
        std::wstring status;
        int codeAfter;
    };
    const Row rows[] = {
        {"made", 0, WideText(LocalizedStringCode::STR_CREATED_SUCCESSFULLY), 0},
        {"already there", static_cast<int>(APIERR_ATTREXIST), WideText(LocalizedStringCode::STR_ALREADY_EXISTS), 0},
        {"a host error by its name", static_cast<int>(APIERR_BADPARS),
            WideText(LocalizedStringCode::STR_ERROR_CREATING) + L" - Error: APIERR_BADPARS", static_cast<int>(APIERR_BADPARS)},
        {"a code without a name", 12345, WideText(LocalizedStringCode::STR_ERROR_CREATING) + L" - Error: ???", 12345},
    };
    for (const Row& row : rows) {
        std::wstring text;
        // A copy, because the call may rewrite it and the row is const.
        int code = row.code;
        FileProcessor::AppendResultLine(LocalizedStringCode::STR_FILL, L"Brick", code, text);
        std::wstring expected = WideText(LocalizedStringCode::STR_FILL);
        // The label and the status are localized texts that may or may not bring their own blank,
        // so one is expected only where it is lacking. An empty label still gets its blank.
        if (expected.empty() || expected.back() != L' ')
            expected += L' ';
        expected += L"Brick";
        if (!row.status.empty() && row.status.front() != L' ')
            expected += L' ';
        EXPECT_EQ(text, expected + row.status + L"\n") << row.why;
        EXPECT_EQ(code, row.codeAfter) << row.why;
    }
}

TEST(ResultLines, ALineAlreadyInTheTextIsNotAddedAgain)
{
    std::wstring text;
    for (int round = 0; round < 2; ++round) {
        int code = 0;
        FileProcessor::AppendResultLine(LocalizedStringCode::STR_CADASTRE, L"", code, text);
    }
    // The same label with an error code ends in another status, so it makes a different line and
    // is added. Two equal rounds plus this one give two line ends.
    int other = static_cast<int>(APIERR_GENERAL);
    FileProcessor::AppendResultLine(LocalizedStringCode::STR_CADASTRE, L"", other, text);
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 2) << "two different lines, the repeated one once";
}

// The fraction is cut toward zero, so 1000.7 gives 1000 and -3.9 gives -3. Values outside the
// int32_t range have to be clamped before the conversion, since converting such a double is
// undefined in C++. NaN compares false with both limits and so needs its own answer.
TEST(ResultLines, TheUnitsValueSaturatesAndNaNGivesOne)
{
    EXPECT_EQ(FileProcessor::DrawingUnitsValue(1000.7), 1000);
    EXPECT_EQ(FileProcessor::DrawingUnitsValue(-3.9), -3);
    EXPECT_EQ(FileProcessor::DrawingUnitsValue(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(FileProcessor::DrawingUnitsValue(-1e300), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(FileProcessor::DrawingUnitsValue(std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(FileProcessor::DrawingUnitsValue(std::nan("")), 1);
}

TEST(BoundingBoxes, AddPointWidensByTheMarginAndIgnoresTheEmptyBoxValues)
{
    struct Row {
        const char* why;
        Point3DKX point;
        double margin;
        // Y has no columns, since each row's point has y = 1, inside the box.
        double minX, maxX, minZ, maxZ;
    };
    // The margin pushes the side that the point widens outward: x = -1 with margin 0.5 gives minX
    // -1.5, while maxX stays 2.
    const Row rows[] = {
        {"a point inside changes nothing", {1, 1, 1}, 0.0, 0, 2, 0, 2},
        {"beyond the maximum", {5, 1, 1}, 0.0, 0, 5, 0, 2},
        {"below the minimum with a margin", {-1, 1, 1}, 0.5, -1.5, 2, 0, 2},
        {"the lowest double is no minimum", {-DBL_MAX, 1, -DBL_MAX}, 0.0, 0, 2, 0, 2},
        {"the largest double is no maximum", {DBL_MAX, 1, DBL_MAX}, 0.0, 0, 2, 0, 2},
    };
    for (const Row& row : rows) {
        TACBoundingBox box;
        // These two points make a box from 0 to 2 on each axis, the start that every row widens.
        box.AddPoint({0, 0, 0}, 0.0);
        box.AddPoint({2, 2, 2}, 0.0);
        box.AddPoint(row.point, row.margin);
        EXPECT_EQ(box.minX, row.minX) << row.why;
        EXPECT_EQ(box.maxX, row.maxX) << row.why;
        EXPECT_EQ(box.minZ, row.minZ) << row.why;
        EXPECT_EQ(box.maxZ, row.maxZ) << row.why;
    }
}

TEST(BoundingBoxes, AddBoxTakesBothCornersAndAnEmptyBoxChangesNothing)
{
    TACBoundingBox empty;
    TACBoundingBox box;
    // Adding an empty box to an empty one must not turn its placeholder corners into real extents.
    box.AddBox(empty);
    EXPECT_TRUE(box.IsEmpty());

    TACBoundingBox other;
    other.AddPoint({-1, 2, 3}, 0.0);
    other.AddPoint({4, 5, 6}, 0.0);
    box.AddBox(other);
    // The minimum comes from the first point of the other box and the maxima from the second,
    // which shows that both corners were taken.
    EXPECT_EQ(box.minX, -1);
    EXPECT_EQ(box.maxY, 5);
    EXPECT_EQ(box.maxZ, 6);
    const TACBoundingBox before = box;
    box.AddBox(empty);
    EXPECT_EQ(box.minX, before.minX);
    EXPECT_EQ(box.maxX, before.maxX);
}

// The match is case-sensitive and covers the whole name, so "layer2.png.txt" stays. Names that
// differ only in case lie side by side here, so the test needs a case-sensitive file system.
TEST(TextureMove, MapImagesMoveAndOtherNamesStay)
{
    korvex::test::TempDir dir("korvex-textures");
    const fs::path objects = dir.Path() / "objects";
    const fs::path textures = dir.Path() / "textures";
    fs::create_directories(objects);
    fs::create_directories(textures);
    for (const char* name : {"layer1.png", "ortho_a.png", "Layer1.png", "layer1.PNG", "plan.png", "layer2.png.txt"})
        std::ofstream(objects / name) << name;

    FileProcessor::MoveTextureFiles(objects.wstring(), textures.wstring());

    for (const char* name : {"layer1.png", "ortho_a.png"}) {
        EXPECT_TRUE(fs::exists(textures / name)) << name;
        EXPECT_FALSE(fs::exists(objects / name)) << name;
    }
    for (const char* name : {"Layer1.png", "layer1.PNG", "plan.png", "layer2.png.txt"}) {
        EXPECT_TRUE(fs::exists(objects / name)) << name;
        EXPECT_FALSE(fs::exists(textures / name)) << name;
    }
}

// Asking for the objects folder has a side effect: the first call in the process moves the map
// images to the textures folder. The state behind it is shared by the whole process, so the order
// of steps below matters.
TEST(TextureMove, TheFirstObjectsFolderCallOfTheProcessMovesOnce)
{
    const std::wstring objects = FileProcessor::GetAddonObjectsDir();
    const std::wstring textures = FileProcessor::GetAddonTexturesDir();
    fs::create_directories(fs::path(objects));
    fs::create_directories(fs::path(textures));
    // The call above, or an earlier test, may have used up the one move. Forgetting it once both
    // folders exist, and before the file is written, lets the next call move.
    FileProcessor::ForgetTextureMoveForTests();
    std::ofstream(fs::path(objects) / "layer9.png") << "first";
    // Called for the move alone; the returned path is not needed.
    FileProcessor::GetAddonObjectsDir();
    EXPECT_TRUE(fs::exists(fs::path(textures) / "layer9.png"));

    std::ofstream(fs::path(objects) / "layer8.png") << "second";
    FileProcessor::GetAddonObjectsDir();
    EXPECT_TRUE(fs::exists(fs::path(objects) / "layer8.png")) << "only the first call moves";
    // These are the add-on's own folders and not a temporary one, so the files are removed by
    // hand. A layer8.png left behind could be moved by the first call of a later run.
    fs::remove(fs::path(objects) / "layer8.png");
    fs::remove(fs::path(textures) / "layer9.png");
}

} // namespace
