/*
 * Checks how VFK text becomes a VfkMapData, and how the polylines of a parcel are chained into
 * rings. The parsing tests write a short text to a temporary file, parse it and compare both the
 * map and the captured standard output, so the exact wording and order of warnings matter. The
 * ordering tests build their maps by hand, without a file. Most of those compare OrderBoundaries
 * with ReferenceOrder, a slow version of the same rule that scans the whole list, on random lists
 * and on a few special ones.
 */
#include "Drawing/VfkParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "Addon/MKXProgressListener.h"
#include "Drawing/VfkFixtures.h"
#include "Drawing/VfkMapData.h"
#include "support/ProgressLog.h"
#include "support/TempDir.h"

using namespace korvex::test;
using namespace korvex::test::vfk;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty map. Tests
// that parse several times in a loop use the same map again, and their exact counts hold only if a
// new parse drops what the previous one read.
class VfkParse : public ::testing::Test {
protected:
    // Parses the text as a file; the standard output of the parse is in `output`.
    bool Parse(const std::string& text, MKXProgressListener* listener = nullptr)
    {
        return ParseInto(map, text, listener);
    }

    bool ParseInto(VfkMapData& into, const std::string& text, MKXProgressListener* listener = nullptr)
    {
        // The same file name is used each time, so a second parse in one test overwrites the first
        // text. NothingToDraw relies on this fixed name.
        WriteFile(m_dir / "map.vfk", text);
        ::testing::internal::CaptureStdout();
        // The result is kept in a local because the capture must be ended before returning:
        // GoogleTest allows only one capture of standard output at a time, and the next parse
        // starts another.
        const bool result = VfkParser::ParseFile(WidePath(m_dir / "map.vfk"), into, listener);
        output = ::testing::internal::GetCapturedStdout();
        return result;
    }

    // Point indices of a polyline.
    static std::vector<int32_t> Points(const VfkSegments& segments)
    {
        // The numbers are positions in map.Points(), counted from 0, not the point ids of the
        // file. A placeholder that was kept shows up as -1.
        std::vector<int32_t> points;
        for (const VfkSegment& segment : segments)
            points.push_back(segment.point);
        return points;
    }

    // The warning of a parse whose file gives nothing to draw.
    std::string NothingToDraw() const
    {
        return "[Warning]: Nothing to draw in file " + (m_dir / "map.vfk").string() + "\n";
    }

    TempDir m_dir;
    VfkMapData map;
    std::string output;
};

// Four corners of a square parcel "10" (two boundaries) beside parcel "20".
std::vector<std::string> SquareParcel()
{
    // Boundary 100 runs over points 1, 2, 3 and boundary 200 over 1, 4, 3, so both go from corner
    // (0,0) to (10,10) and one must be reversed to close the ring. Parcel 20 shares only boundary
    // 100. The last row labels parcel 99, which has no boundary; one test replaces that last row,
    // so keep it last.
    return {Header, Sobr, Point("1", 0, 0), Point("2", 10, 0), Point("3", 10, 10), Point("4", 0, 10), Sbp,
        ParcelVertex("100", "1", 1), ParcelVertex("100", "2", 2), ParcelVertex("100", "3", 3),
        ParcelVertex("200", "1", 1), ParcelVertex("200", "4", 2), ParcelVertex("200", "3", 3), Hp,
        "&DHP;100;0;21100;10;20", "&DHP;200;0;21100;10;", Op, "&DOP;1;\"10\";-5.00;-5.00;2.5;;10;\"PC\";1031;5",
        "&DOP;2;\"ZZ\";-1;-1;;;99;\"PC\";1031;5"};
}

} // namespace

TEST_F(VfkParse, HeaderAndDefinitionsOnlyGiveAnEmptyMapWithDefaultTypes)
{
    // Nothing to draw: a complete read all the same, with a warning.
    EXPECT_TRUE(Parse(Lines({Header, Sobr, Sbp, Hp, Op, Ob, "&K"})));
    EXPECT_TRUE(map.Points().empty());
    EXPECT_TRUE(map.Parcels().empty());
    // Without a TYPBUD block the map ends up with six default types. A file that brings its own
    // rows gets only those, as the code page test shows.
    ASSERT_EQ(map.BuildingTypes().size(), 6u);
    EXPECT_EQ(map.BuildingTypes().at(1).abbreviation, "č.p.");
    EXPECT_EQ(map.BuildingTypes().at(3).abbreviation, "bez čp/če");
    EXPECT_EQ(map.BuildingTypes().at(6).name, "vodní dílo");
    EXPECT_TRUE(map.Bounds().IsEmpty());
    // Empty bounds are inverted, with the minimum at the largest double, so they can't be used as
    // a real box without asking IsEmpty first.
    EXPECT_EQ(map.Bounds().minX, std::numeric_limits<double>::max());
    EXPECT_EQ(output, NothingToDraw());
}

TEST_F(VfkParse, MissingEmptyAndUnreadableFilesAnswerFalse)
{
    EXPECT_FALSE(VfkParser::Parse(WidePath(m_dir / "none.vfk"), map, nullptr));
    // A file of zero bytes fails, while a file holding just a header is a successful read with a
    // warning.
    EXPECT_FALSE(Parse(""));
}

TEST_F(VfkParse, SquareParcelHasOrderedBoundariesTextsAndBounds)
{
    ASSERT_TRUE(Parse(Lines(SquareParcel())));
    ASSERT_EQ(map.Points().size(), 4u);
    EXPECT_EQ(map.Points()[1].x, 10.0);
    EXPECT_EQ(map.Points()[1].y, 0.0);
    ASSERT_EQ(map.ParcelBoundaries().size(), 2u);
    // Point ids "1", "2", "3" become positions 0, 1, 2 because the points are stored in the order
    // of their rows.
    EXPECT_EQ(Points(map.ParcelBoundaries()[0].segments), (std::vector<int32_t> {0, 1, 2}));
    EXPECT_EQ(map.ParcelBoundaries()[0].typeCode, 21100);
    // The row of boundary 200 leaves its second parcel empty, and that stays an empty id instead
    // of creating a parcel with no name.
    EXPECT_EQ(map.ParcelBoundaries()[1].secondId, "");
    ASSERT_EQ(map.Parcels().size(), 2u);
    const VfkParcel& parcel = map.Parcels().at("10");
    EXPECT_EQ(parcel.boundaries, (std::vector<int32_t> {0, 1}));
    EXPECT_FALSE(parcel.severalRings);
    EXPECT_EQ(parcel.number.text, "10");
    // The file holds -5.00 for both coordinates. The sign is turned on reading, so labels and
    // points share the same positive system.
    EXPECT_EQ(parcel.number.x, 5.0);
    EXPECT_EQ(parcel.number.y, 5.0);
    EXPECT_EQ(parcel.number.size, 2.5f);
    EXPECT_EQ(parcel.number.referencePoint, 5);
    EXPECT_EQ(parcel.number.typeCode, 1031);
    EXPECT_EQ(map.Parcels().at("20").boundaries, (std::vector<int32_t> {0}));
    EXPECT_EQ(map.Bounds().minX, 0.0);
    EXPECT_EQ(map.Bounds().maxX, 10.0);
    EXPECT_EQ(map.Bounds().maxY, 10.0);
    VfkCollected ring;
    parcel.CollectPoints(ring);
    // Two polylines of three vertices make six, but the corner where they join is taken once,
    // which leaves five. The ring is (10,10), (10,0), (0,0), (0,10), (10,10), so a closed ring
    // repeats its first point at the end.
    ASSERT_EQ(ring.points.size(), 5u);
    EXPECT_EQ(ring.points[3].x, 0.0);
    EXPECT_EQ(ring.points[3].y, 10.0);
    // The first boundary runs backwards: the second one starts at its start.
    EXPECT_EQ(ring.points[0].x, 10.0);
    EXPECT_EQ(ring.points[0].y, 10.0);
    EXPECT_EQ(ring.points[4].x, 10.0);
    EXPECT_EQ(ring.points[4].y, 10.0);
}

TEST_F(VfkParse, LineBreaksOfEveryKindAndALastLineWithoutBreak)
{
    for (const char* breakText : {"\n", "\r", "\r\n"}) {
        std::string text = Lines(SquareParcel(), breakText);
        // Cuts exactly the final break, one byte for "\n" or "\r" and two for "\r\n", so the text
        // ends inside its last row.
        text.resize(text.size() - std::string(breakText).size());
        ASSERT_TRUE(Parse(text)) << breakText;
        EXPECT_EQ(map.Parcels().count("10"), 1u);
        // The last row, without a break, gives parcel 99 nothing (it has no
        // boundary) but must be read without touching bytes past the file.
        EXPECT_EQ(map.Parcels().at("10").number.text, "10");
    }
}

TEST_F(VfkParse, CodePageConvertsOnlyOtherTextsAndBuildingTypes)
{
    struct Case {
        const char* codePage;
        const char* shin; // "š" in that code page
    };
    // The same letter has a different byte in each code page, so a conversion that ignored the
    // HCODEPAGE line would fail at least one of the two cases.
    for (const Case& c : {Case {"EE8MSWIN1250", "\x9a"}, Case {"WE8ISO8859P2", "\xb9"}}) {
        std::vector<std::string> lines = SquareParcel();
        lines.insert(lines.begin() + 1, std::string("&HCODEPAGE;\"") + c.codePage + "\"");
        // Takes the place of the row for parcel 99 and gives parcel 10 a part number written with
        // the code page's own byte.
        lines.back() = std::string("&DOP;2;\"") + c.shin + "\";-1;-1;;;10;\"PPC\";1031;5";
        lines.push_back(Dpm);
        lines.push_back(std::string("&DDPM;7;;\"TPP\";\"") + c.shin + "kola\";-3;-4;1.5;100;0;2");
        lines.push_back(Typbud);
        lines.push_back(std::string("&DTYPBUD;1;\"") + c.shin + "\";\"" + c.shin + ".p.\"");
        ASSERT_TRUE(Parse(Lines(lines))) << c.codePage;
        ASSERT_EQ(map.OtherTexts().size(), 1u);
        EXPECT_EQ(map.OtherTexts()[0].text, "škola");
        EXPECT_EQ(map.OtherTexts()[0].x, 3.0);
        EXPECT_EQ(map.OtherTexts()[0].y, 4.0);
        // File angles count 400 to the full circle: 100 * 0.9 = 90 degrees.
        EXPECT_FLOAT_EQ(map.OtherTexts()[0].angle, 90.0f);
        EXPECT_EQ(map.OtherTexts()[0].referencePoint, 2);
        // Parcel texts keep the bytes of the file, so the expected value is the raw character and
        // not its UTF-8 form.
        EXPECT_EQ(map.Parcels().at("10").partNumbers.at(0).text, c.shin);
        ASSERT_EQ(map.BuildingTypes().size(), 1u);
        EXPECT_EQ(map.BuildingTypes().at(1).name, "š");
        EXPECT_EQ(map.BuildingTypes().at(1).abbreviation, "š.p.");
    }
}

TEST_F(VfkParse, VerticesArriveInAnyOrderAndMissingOnesAreReported)
{
    // The only vertex has ordinal 3, so slots 0 and 1 stay empty. Each is reported with its
    // position counted from 0 and then dropped, which leaves a polyline of one point.
    ASSERT_TRUE(Parse(Lines({Sobr, Point("1", 0, 0), Sbp, ParcelVertex("100", "1", 3), Hp, "&DHP;100;0;21100;10;20"})));
    EXPECT_EQ(output,
        "[Warning]: Parcel border polyline point missing (point index = 0, parcel ID1 = 10, parcel ID2 = 20)\n"
        "[Warning]: Parcel border polyline point missing (point index = 1, parcel ID1 = 10, parcel ID2 = 20)\n");
    EXPECT_EQ(Points(map.ParcelBoundaries().at(0).segments), (std::vector<int32_t> {0}));
}

TEST_F(VfkParse, UnknownPointIdLeavesAReportedPlaceholder)
{
    // Point 77 is not defined, so the middle vertex has nothing to refer to. It is reported at
    // position 1 and removed, and the outline keeps its two good vertices.
    ASSERT_TRUE(Parse(Lines({Sobr, Point("1", 0, 0), Sbp, OutlineVertex("5", "1", 1), OutlineVertex("5", "77", 2),
        OutlineVertex("5", "1", 3), Ob, "&DOB;5;900;\"OB\";;;;;0"})));
    EXPECT_EQ(output, "[Warning]: General polyline point missing (point index = 1)\n");
    ASSERT_EQ(map.Outlines().size(), 1u);
    EXPECT_EQ(Points(map.Outlines()[0].segments), (std::vector<int32_t> {0, 0}));
    EXPECT_EQ(map.Buildings().at("900").outlines, (std::vector<int32_t> {0}));
}

TEST_F(VfkParse, ConnectionParameters)
{
    struct Case {
        const char* parameters;
        int32_t code;
        double radius;
    };
    // A number after 15 turns the code into 152 and becomes the radius. If that second part is
    // absent or is not a number, the code stays 15 with radius 0. Values that are not known codes,
    // such as "A", "99" or an empty field, fall back to 17.
    const Case cases[] = {{"\"15 2.5\"", 152, 2.5}, {"\"16\"", 16, 0}, {"\"A\"", 17, 0}, {"4", 4, 0}, {"\"11\"", 11, 0},
        {"\"15\"", 15, 0}, {"\"99\"", 17, 0}, {"", 17, 0}, {"\"15 x\"", 15, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Parse(Lines(
            {Sobr, Point("1", 0, 0), Sbp, OutlineVertex("5", "1", 1, c.parameters), Ob, "&DOB;5;900;\"OB\";;;;;0"})));
        const VfkSegment& segment = map.Outlines().at(0).segments.at(0);
        EXPECT_EQ(segment.code, c.code) << c.parameters;
        EXPECT_EQ(segment.radius, c.radius) << c.parameters;
    }
}

TEST_F(VfkParse, ParcelArrowsOnlyForTypeCode1033)
{
    std::vector<std::string> lines = SquareParcel();
    lines.push_back("&DOP;3;;-1;-2;;50;10;\"SPC\";1034;");
    lines.push_back("&DOP;4;;-3;-4;;0;10;\"SPC\";1033;");
    lines.push_back("&DOP;5;;-5;-6;;100;10;\"SPC\";1033;");
    lines.push_back("&DOP;6;\"zdp\";-5;-6;;;10;\"ZDP\";2305;");
    ASSERT_TRUE(Parse(Lines(lines)));
    const VfkParcel& parcel = map.Parcels().at("10");
    // Three SPC rows were added, but the one with code 1034 leaves no arrow. The others keep the
    // order of the file, so index 0 is the row at (3,4).
    ASSERT_EQ(parcel.arrows.size(), 2u);
    EXPECT_EQ(parcel.arrows[0].x, 3.0);
    EXPECT_EQ(parcel.arrows[0].y, 4.0);
    EXPECT_EQ(parcel.arrows[0].angle, 0.0f);
    EXPECT_FLOAT_EQ(parcel.arrows[1].angle, 90.0f);
    EXPECT_EQ(parcel.landType.typeCode, 2305);
    EXPECT_EQ(parcel.landType.text, "zdp");
}

TEST_F(VfkParse, BuildingsComeFromAnyOfTheirRows)
{
    // Building 900 gets its number and type from BUD and its symbol from OB. Building 901 is first
    // met in an OBDEBO row, before its own BUD row, so whichever row comes first must create the
    // building and later ones must fill it in.
    ASSERT_TRUE(Parse(Lines({Bud, "&DBUD;900;1;123", Ob, "&DOB;6;900;\"ZDB\";-7;-8;2;50;3104", Obdebo,
        "&DOBDEBO;1;;-1;-1", "&DOBDEBO;2;901;-11;-12", Bud, "&DBUD;901;3;"})));
    const VfkBuilding& building = map.Buildings().at("900");
    EXPECT_EQ(building.numberLabel.text, "123");
    // No OBDEBO row names building 900, so its number has a text but stays at the default
    // position.
    EXPECT_EQ(building.numberLabel.x, 0.0);
    EXPECT_EQ(building.typeCode, 1);
    EXPECT_EQ(building.symbol.typeCode, 3104);
    EXPECT_EQ(building.symbol.x, 7.0);
    EXPECT_EQ(building.symbol.y, 8.0);
    EXPECT_EQ(building.symbol.size, 2.0f);
    EXPECT_FLOAT_EQ(building.symbol.angle, 45.0f);
    // The first OBDEBO row has an empty building id and must not create a third building.
    ASSERT_EQ(map.Buildings().size(), 2u);
    EXPECT_EQ(map.Buildings().at("901").numberLabel.x, 11.0);
    EXPECT_EQ(map.Buildings().at("901").numberLabel.y, 12.0);
    EXPECT_EQ(map.Buildings().at("901").typeCode, 3);
}

TEST_F(VfkParse, RepeatedPointIdTakesTheLaterPoint)
{
    ASSERT_TRUE(Parse(Lines(
        {Sobr, Point("1", 0, 0), Point("1", 5, 6), Sbp, OutlineVertex("5", "1", 1), Ob, "&DOB;5;900;\"OB\";;;;;0"})));
    // The second row with id "1" is stored as a point of its own at index 1, and references to the
    // id lead there.
    EXPECT_EQ(map.Outlines().at(0).segments.at(0).point, 1);
}

TEST_F(VfkParse, ColumnsMatchTheWholeNameBeforeTheBlank)
{
    // IDX stands before ID and begins with the same letters. Matching by prefix would take "A" as
    // the point's id; matching the whole name gives "B".
    ASSERT_TRUE(Parse(Lines(
        {"&BSOBR;IDX N30;ID N30;SOURADNICE_Y N10;SOURADNICE_X N10", "&DSOBR;A;B;-1;-2", Sbp, OutlineVertex("5", "B", 1),
            OutlineVertex("5", "A", 2), OutlineVertex("5", "B", 3), Ob, "&DOB;5;900;\"OB\";;;;;0"})));
    // With id "B" the first and last vertices find point 0, and the vertex asking for "A" is the
    // missing one.
    EXPECT_EQ(Points(map.Outlines().at(0).segments), (std::vector<int32_t> {0, 0}));
    EXPECT_EQ(output, "[Warning]: General polyline point missing (point index = 1)\n");
}

TEST_F(VfkParse, QuotedSeparatorsAndLineBreaksStayInTheirText)
{
    std::vector<std::string> lines = SquareParcel();
    lines.push_back(Dpm);
    lines.push_back("&DDPM;7;;\"TPP\";\"a;b\";-3;-4;1;0;0;1");
    lines.push_back("&DDPM;8;;\"BPP\";\"first");
    lines.push_back("second\";-5;-6;1;0;0;1");
    ASSERT_TRUE(Parse(Lines(lines)));
    ASSERT_EQ(map.OtherTexts().size(), 2u);
    EXPECT_EQ(map.OtherTexts()[0].text, "a;b");
    EXPECT_EQ(map.OtherTexts()[0].x, 3.0);
    // The break inside the quotes is kept as the file has it, here the "\r\n" that Lines puts
    // between rows by default.
    EXPECT_EQ(map.OtherTexts()[1].text, "first\r\nsecond");
    EXPECT_EQ(map.OtherTexts()[1].x, 5.0);
}

TEST_F(VfkParse, AQuotedValueRunsOnForAFewLines)
{
    std::vector<std::string> lines = SquareParcel();
    lines.push_back(Dpm);
    lines.push_back("&DDPM;7;;\"TPP\";\"a");
    // These lines and the closing one make exactly MaxContinuationLines lines after the first, the
    // longest value that is still joined. With a limit of 3 the text would be a, b, b, c, and no
    // warning is expected.
    lines.insert(lines.end(), VfkParser::MaxContinuationLines - 1, "b");
    lines.push_back("c\";-5;-6;1;0;0;1");
    ASSERT_TRUE(Parse(Lines(lines, "\n")));
    EXPECT_EQ(output, "");
    ASSERT_EQ(map.OtherTexts().size(), 1u);
    std::string expected = "a";
    for (size_t line = 1; line < VfkParser::MaxContinuationLines; ++line)
        expected += "\nb";
    EXPECT_EQ(map.OtherTexts()[0].text, expected + "\nc");
    EXPECT_EQ(map.OtherTexts()[0].x, 5.0);
}

TEST_F(VfkParse, AStrayQuoteCostsOnlyItsOwnRow)
{
    const auto warning = [](int line) {
        return "[Warning]: Line " + std::to_string(line)
            + " has a double quote that is not closed, its quotes are read as plain characters\n";
    };
    struct Case {
        const char* why;
        std::vector<std::string> before; // lines put before the square parcel
        std::string warning;
        std::vector<std::string> otherTexts;
    };
    // The quote is still open after MaxContinuationLines further lines, so the join is given up
    // and the row is read alone. The lines after it belong to no record and must leave no text
    // behind.
    std::vector<std::string> runOn = {Dpm, "&DDPM;7;;\"TPP\";\"no end"};
    // Lines without a record mark may continue a value, but only a few of them.
    runOn.insert(runOn.end(), VfkParser::MaxContinuationLines, "text without a record mark");
    // A text field loses its first and last character even when just one of them is a quote, so "6
    // pipe with its opening quote gives 6 pip. The "kept" row shows that reading goes on normally
    // with the next line.
    const Case cases[] = {
        {"in a header line", {"&HVERZE;\"5.1"}, warning(1), {}},
        {"in a text of a row", {Dpm, "&DDPM;7;;\"TPP\";\"6 pipe;-3;-4;1;0;0;1", "&DDPM;8;;\"TPP\";\"kept\";-5;-6;1;0;0;1"},
            warning(2), {"6 pip", "kept"}},
        {"in a value that runs on past the join", runOn, warning(2), {"no en"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> lines = c.before;
        // The parcel comes after the stray quote, so a value that ran on too far would swallow
        // some of its rows and change the counts below.
        for (const std::string& line : SquareParcel())
            lines.push_back(line);
        VfkMapData parsed;
        ASSERT_TRUE(ParseInto(parsed, Lines(lines)));
        EXPECT_EQ(output, c.warning);
        ASSERT_EQ(parsed.Parcels().size(), 2u);
        EXPECT_EQ(parsed.Parcels().at("10").number.text, "10");
        EXPECT_EQ(parsed.Parcels().at("10").boundaries.size(), 2u);
        EXPECT_EQ(parsed.Points().size(), 4u);
        std::vector<std::string> texts;
        for (const VfkText& text : parsed.OtherTexts())
            texts.push_back(text.text);
        EXPECT_EQ(texts, c.otherTexts);
    }
}

TEST_F(VfkParse, ALineWithAnUnpairedQuoteIsSplitAtEverySemicolon)
{
    std::vector<std::string> lines = SquareParcel();
    lines.push_back("&BDPM;ID N30;DPM_TYPE T10;TEXT T255;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;VELIKOST N10.2;"
                    "UHEL N10.4;TYPPPD_KOD N10;VZTAZNY_BOD N2");
    // Five quotes: the blank after 5" stays in the text, the semicolons after it separate.
    lines.push_back("&DDPM;7;\"TPP\";5\" tall;-5;-6;\"x\";0;1;1");
    // The size right after the row was added equals that row's line number counted from 1, which
    // is what the warning prints.
    const size_t unpaired = lines.size();
    lines.push_back("&DDPM;8;\"TPP\";\"kept\";-7;-8;1;0;0;1");
    ASSERT_TRUE(Parse(Lines(lines)));
    EXPECT_EQ(output, "[Warning]: Line " + std::to_string(unpaired)
            + " has a double quote that is not closed, its quotes are read as plain characters\n");
    ASSERT_EQ(map.OtherTexts().size(), 2u);
    // The field is 5" tall, and taking off its first and last character leaves the quote, the
    // blank and "tal".
    EXPECT_EQ(map.OtherTexts()[0].text, "\" tal");
    EXPECT_EQ(map.OtherTexts()[0].x, 5.0);
    EXPECT_EQ(map.OtherTexts()[0].y, 6.0);
    // This comes from the eighth column, so it is right only if the semicolons between the third
    // and fifth quote were taken as separators too.
    EXPECT_EQ(map.OtherTexts()[0].typeCode, 1);
    EXPECT_EQ(map.OtherTexts()[1].text, "kept");
    EXPECT_EQ(map.OtherTexts()[1].x, 7.0);
    EXPECT_EQ(map.OtherTexts()[1].y, 8.0);
}

TEST_F(VfkParse, AFileWithNothingToDrawIsReadWithAWarning)
{
    // The second list has points but no boundary or text that uses them. Points alone do not count
    // as something to draw.
    for (const std::vector<std::string>& lines :
        {std::vector<std::string> {Header}, {Header, Sobr, Point("1", 0, 0), Point("2", 1, 1), "&K"}}) {
        const std::string text = Lines(lines);
        SCOPED_TRACE(text);
        EXPECT_TRUE(Parse(text));
        EXPECT_EQ(output, NothingToDraw());
        EXPECT_EQ(map.BuildingTypes().size(), 6u); // finished all the same
    }
}

TEST_F(VfkParse, ShortRowsReadAbsentFieldsAsEmpty)
{
    std::vector<std::string> lines = SquareParcel();
    lines.push_back(Dpm);
    // A full row goes first so that values left over from it would show in the short row: its
    // text, its x of 3 or its reference point 3.
    lines.push_back("&DDPM;7;;\"TPP\";\"full\";-3;-4;2;0;0;3");
    lines.push_back("&DDPM;8;;\"TPP\"");
    ASSERT_TRUE(Parse(Lines(lines)));
    ASSERT_EQ(map.OtherTexts().size(), 2u);
    EXPECT_EQ(map.OtherTexts()[1].text, "");
    EXPECT_EQ(map.OtherTexts()[1].x, 0.0);
    EXPECT_EQ(map.OtherTexts()[1].referencePoint, 0);
}

TEST_F(VfkParse, FieldsBeyondTheTableAreIgnored)
{
    // The useful fields come first and the 65 extra ones push the row past the limit of 64, so the
    // point must still be read from the start of the row.
    std::string row = "&DSOBR;1;0;1;-1;-2";
    for (int i = 0; i < 65; ++i)
        row += ";x";
    // A point alone gives nothing to draw.
    EXPECT_TRUE(Parse(Lines({Sobr, row})));
    EXPECT_EQ(output, "[Warning]: Line with more than 64 fields, the fields beyond are ignored\n" + NothingToDraw());
    ASSERT_EQ(map.Points().size(), 1u);
    EXPECT_EQ(map.Points()[0].x, 1.0);
}

TEST_F(VfkParse, OrdinalsOutOfRangeSkipTheirRows)
{
    // Ordinals count from 1, so 0 and -5 have no slot, and 100001 is the first value above the
    // limit. Since the ordinal decides a vertex's slot and gaps are filled with placeholders, a
    // huge one must be refused before it is used.
    for (const char* ordinal : {"0", "-5", "1000000000", "100001"}) {
        std::string row = "&DSBP;1;0;1;" + std::string(ordinal) + ";5;;;3";
        ASSERT_TRUE(Parse(
            Lines({Sobr, Point("1", 0, 0), Sbp, row, OutlineVertex("5", "1", 1), Ob, "&DOB;5;900;\"OB\";;;;;0"})));
        EXPECT_EQ(
            output, "[Warning]: Vertex ordinal " + std::string(ordinal) + " out of range 1 to 100000, row skipped\n");
        EXPECT_EQ(map.Outlines().at(0).segments.size(), 1u);
    }
}

TEST_F(VfkParse, DefinitionWithoutARequiredColumnSkipsItsRows)
{
    // The first definition has no X column, so its row for point 1 is skipped. The second
    // definition of the same block replaces it, and point 2 is read.
    EXPECT_TRUE(Parse(Lines({"&BSOBR;ID N30;SOURADNICE_Y N10", "&DSOBR;1;-1", Sobr, Point("2", 1, 1)})));
    EXPECT_EQ(output, "[Warning]: Block SOBR lacks column SOURADNICE_X, its rows are skipped\n" + NothingToDraw());
    EXPECT_EQ(map.Points().size(), 1u);
}

TEST_F(VfkParse, BpejBoundariesAndLabels)
{
    // SBM rows carry their own coordinates, so no SOBR block is needed. The third row names no
    // boundary: it still adds a point, which makes three, but joins no line.
    ASSERT_TRUE(Parse(Lines({Sbp, Sbm, "&DSBM;1;1;-1;-2;;;50;\"3\"", "&DSBM;2;2;-3;-4;;;50;\"3\"", "&DSBM;3;1;-5;-6;;;",
        Hbpej, "&DHBPEJ;50;\"12345\";\"54321\"", "&DHBPEJ;51;\"1\";\"2\"", Obpej,
        "&DOBPEJ;1;\"12345\";\"12345\";-7;-8;1;0;0;5", "&DOBPEJ;2;\"99\";\"99\";-7;-8;1;0;0;5"})));
    EXPECT_EQ(map.Points().size(), 3u);
    ASSERT_EQ(map.BpejBoundaries().size(), 1u);
    EXPECT_EQ(Points(map.BpejBoundaries()[0].segments), (std::vector<int32_t> {0, 1}));
    EXPECT_EQ(map.BpejBoundaries()[0].segments[0].code, 3);
    // Boundary 51 has no vertices, so its codes "1" and "2" make no area, and the label for "99"
    // does not create one either.
    ASSERT_EQ(map.BpejAreas().size(), 2u);
    ASSERT_EQ(map.BpejAreas().at("12345").labels.size(), 1u);
    EXPECT_EQ(map.BpejAreas().at("12345").labels[0].text, "12345");
    EXPECT_EQ(map.BpejAreas().at("54321").boundaries, (std::vector<int32_t> {0}));
}

TEST_F(VfkParse, InnerLinesKeepTheirPlaceholders)
{
    ASSERT_TRUE(Parse(Lines({Sobr, Point("1", 0, 0), Sbp, OtherVertex("8", "1", 2), Dpm, "&DDPM;8;;\"X\";;;;;;21800;",
        "&DDPM;9;;\"X\";;;;;;21800;", "&DDPM;8;;\"X\";;;;;;21700;"})));
    ASSERT_EQ(map.InnerLines().size(), 1u);
    // Here the missing first vertex stays as -1, unlike in parcel borders and outlines, so code
    // that walks inner lines must skip negative points.
    EXPECT_EQ(Points(map.InnerLines()[0].segments), (std::vector<int32_t> {-1, 0}));
    EXPECT_EQ(map.InnerLines()[0].typeCode, 21800);
}

TEST_F(VfkParse, ListenerSeesProgressEveryThousandLinesAndCancels)
{
    std::vector<std::string> lines {Sobr};
    for (int i = 0; i < 5000; ++i)
        lines.push_back(Point(std::to_string(i), i, i));
    const std::string text = Lines(lines);
    // The listener cancels at its second report. Reports come every 1000 lines, so reading stops
    // after 2000 lines.
    ProgressLog listener(2);
    EXPECT_FALSE(Parse(text, &listener));
    ASSERT_EQ(listener.reports.size(), 2u);
    for (const std::vector<double>& report : listener.reports) {
        EXPECT_GT(report[0], 0.0);
        EXPECT_EQ(report[1], static_cast<double>(text.size()));
        EXPECT_EQ(report[2], 0.0);
    }
    EXPECT_LT(listener.reports[0][0], listener.reports[1][0]);
    // Of the 2000 lines read, the first is the block definition, which leaves 1999 points.
    EXPECT_EQ(map.Points().size(), 1999u);
    EXPECT_TRUE(map.BuildingTypes().empty()); // not finished
}

TEST(VfkOrdering, BoundariesAreChainedAndSeparateRingsFlagged)
{
    VfkMapData map;
    // Points on a parabola all have different coordinates, so polylines can join only through the
    // same point, and x equals the point's number.
    for (int i = 0; i < 8; ++i)
        map.AddPoint(i, i * i);
    auto line = [](int from, int to) { return VfkSegments {{from, 3, 0}, {to, 3, 0}}; };
    // Ring 0-1-2-0 given as (0,1), (2,0), (1,2); a separate ring 4-5-4 after it.
    map.AddParcelBoundary(line(0, 1), "p", "", 0);
    map.AddParcelBoundary(line(2, 0), "p", "", 0);
    map.AddParcelBoundary(line(1, 2), "p", "", 0);
    map.AddParcelBoundary(line(4, 5), "p", "", 0);
    map.AddParcelBoundary(line(5, 4), "p", "", 0);
    map.AddParcelBoundary(line(6, 7), "q", "", 0);
    ::testing::internal::CaptureStdout();
    map.Finish();
    ::testing::internal::GetCapturedStdout();
    const VfkParcel& parcel = map.Parcels().at("p");
    // From point 1 the chain takes entry 2 (1,2) and then entry 1 (2,0), which closes the ring.
    // Nothing left touches point 0, so entry 3 starts another ring and sets the flag.
    EXPECT_EQ(parcel.boundaries, (std::vector<int32_t> {0, 2, 1, 3, 4}));
    EXPECT_TRUE(parcel.severalRings);
    // One open polyline is not closed, but it is not several rings either.
    EXPECT_FALSE(map.Parcels().at("q").severalRings);
    VfkCollected ring;
    parcel.CollectPoints(ring);
    std::vector<double> xs;
    for (const VfkPoint& point : ring.points)
        xs.push_back(point.x);
    // The second ring starts at the end it shares with the polyline after it.
    EXPECT_EQ(xs, (std::vector<double> {0, 1, 2, 0, 5, 4, 5}));
}

namespace {

// The ordering rule written out with plain scans: the first entry not yet placed,
// in list order, with an end at the same point, else the first with an end at the
// same coordinates; a ring closed with at least two entries left starts the next
// from the entry after it.
bool ReferenceOrder(std::vector<int32_t>& list, const std::vector<VfkBoundary>& lines, const std::vector<VfkPoint>& points)
{
    // An empty polyline has no ends. The -1 matches nothing, because the searches run only for an
    // end of 0 or more.
    const auto first = [&](size_t k) {
        const VfkSegments& s = lines[static_cast<size_t>(list[k])].segments;
        return s.empty() ? -1 : s.front().point;
    };
    const auto last = [&](size_t k) {
        const VfkSegments& s = lines[static_cast<size_t>(list[k])].segments;
        return s.empty() ? -1 : s.back().point;
    };
    // Comparing pairs of doubles makes 0 and -0 equal and a NaN unequal even to itself. An index
    // keyed by coordinates has to reproduce both.
    const auto at = [&](int32_t point) {
        return std::make_pair(points[static_cast<size_t>(point)].x, points[static_cast<size_t>(point)].y);
    };
    const size_t n = list.size();
    if (n == 0)
        return false;
    const int32_t start = first(0);
    int32_t end = last(0);
    bool severalRings = false;
    for (size_t i = 1; i < n; ++i) {
        size_t found = n;
        // A match on the point itself wins over a match on coordinates wherever it stands: with
        // the end at point 5, an entry at position 7 that uses point 5 beats one at position 3
        // that only has the same coordinates.
        for (size_t k = i; k < n && found == n && end >= 0; ++k)
            if (first(k) == end || last(k) == end)
                found = k;
        for (size_t k = i; k < n && found == n && end >= 0; ++k)
            if ((first(k) >= 0 && at(first(k)) == at(end)) || (last(k) >= 0 && at(last(k)) == at(end)))
                found = k;
        // Nothing continues the chain, or the last polyline was empty. Entry i stays in its place
        // and starts a new ring, walked from its first point to its last.
        if (found == n) {
            severalRings = true;
            end = last(i);
            continue;
        }
        // The displaced entry moves to the slot the found one had, which changes the order of the
        // entries still waiting. Later steps depend on that, so a swap can't be replaced by an
        // insertion.
        std::swap(list[i], list[found]);
        // Finds which end was joined, so that the chain goes on from the other one. A last point
        // equal to the end outranks a first point that only shares its coordinates. For entry
        // (2,0) joined at 0, the chain goes on from 2.
        const bool firstMatches = first(i) == end || (last(i) != end && at(first(i)) == at(end));
        end = firstMatches ? last(i) : first(i);
        // Both numbers are positions in the whole list, and start remains the first entry's point.
        // With n = 5 and i = 3, entry 4 begins the next ring and the extra step skips it, since it
        // is already in place. A triangle closes at i = 2, too early for this branch, and its flag
        // comes from the failed search of the next step.
        if (end == start && i >= 3 && i + 2 <= n) {
            severalRings = true;
            end = last(i + 1);
            ++i;
        }
    }
    return severalRings;
}

// Random lists of up to `maxBoundaries` boundaries over 2 to `maxPoints` + 1 points,
// some of them at the same coordinates (0 and -0 among them), with empty
// polylines: the index-based ordering must give the plain scans' order and flag.
void ExpectRandomListsOrderedAsThePlainRule(unsigned seed, int rounds, int maxPoints, int maxBoundaries)
{
    // The numbers for a seed are fixed by the standard, but how std::shuffle uses them is not, so
    // a failing round is sure to repeat only with the same library.
    std::mt19937 random(seed);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        VfkMapData map;
        const int pointCount = 2 + static_cast<int>(random() % static_cast<unsigned>(maxPoints));
        for (int p = 0; p < pointCount; ++p) {
            // Four values of x and three of y give 12 places for up to 13 points when maxPoints is
            // 12, so different points often share coordinates and the second search is used.
            const double x = static_cast<double>(random() % 4);
            map.AddPoint(x == 0 && random() % 2 ? -0.0 : x, static_cast<double>(random() % 3));
        }
        const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(maxBoundaries));
        for (int b = 0; b < count; ++b) {
            VfkSegments segments;
            // One polyline in eight is empty; the others have two or three vertices. Points are
            // drawn independently, so a polyline may also start and end at the same point.
            const int length = random() % 8 == 0 ? 0 : 2 + static_cast<int>(random() % 2);
            for (int v = 0; v < length; ++v)
                segments.push_back({static_cast<int32_t>(random() % static_cast<unsigned>(pointCount)), 3, 0});
            map.AddParcelBoundary(segments, "p", "", 0);
        }
        std::vector<int32_t> list(static_cast<size_t>(count));
        for (int b = 0; b < count; ++b)
            list[static_cast<size_t>(b)] = b;
        // Shuffling makes positions in the list differ from boundary numbers, so an ordering that
        // confused the two would be noticed.
        std::shuffle(list.begin(), list.end(), random);
        // Both orderings work in place, so the reference needs its own copy of the same starting
        // list.
        std::vector<int32_t> expected = list;
        const bool expectedRings = ReferenceOrder(expected, map.ParcelBoundaries(), map.Points());
        const bool rings = map.OrderBoundaries(list, map.ParcelBoundaries());
        EXPECT_EQ(expected, list);
        EXPECT_EQ(expectedRings, rings);
    }
}

} // namespace

// Random boundary lists over a few points, some of them at the same coordinates
// (0 and -0 among them), with empty polylines and points shared by many
// boundaries: the index-based ordering gives the plain scans' order and ring flag.
TEST(VfkOrdering, OddListsAreOrderedAsThePlainRuleOrdersThem)
{
    ExpectRandomListsOrderedAsThePlainRule(70, 400, 12, 30);
}

// Up to 1,500 boundaries over a few points: every point and every pair of
// coordinates is the end of hundreds of entries, so that entries leave and move
// deep inside the index's per-point order, not only at its front (a slip there
// shows only in lists this long).
TEST(VfkOrdering, LongListsOverFewPointsAreOrderedAsThePlainRuleOrdersThem)
{
    // Only 20 rounds, because the plain scans may look through the whole rest of the list at each
    // step and their cost grows with the square of its length.
    ExpectRandomListsOrderedAsThePlainRule(72, 20, 12, 1500);
}

// Ends at different points whose coordinates are not numbers are not at the same
// coordinates: the parser never reads such a point, but a map can be given one.
TEST(VfkOrdering, CoordinatesThatAreNotNumbersJoinNothing)
{
    VfkMapData map;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int32_t a = map.AddPoint(0, 0);
    const int32_t b = map.AddPoint(nan, 1);
    const int32_t c = map.AddPoint(nan, 1);
    const int32_t d = map.AddPoint(2, 2);
    std::vector<int32_t> list {map.AddParcelBoundary(VfkSegments {{a, 3, 0}, {b, 3, 0}}, "p", "", 0),
        map.AddParcelBoundary(VfkSegments {{d, 3, 0}, {a, 3, 0}}, "p", "", 0),
        map.AddParcelBoundary(VfkSegments {{c, 3, 0}, {d, 3, 0}}, "p", "", 0)};
    std::vector<int32_t> expected = list;
    EXPECT_TRUE(ReferenceOrder(expected, map.ParcelBoundaries(), map.Points()));
    EXPECT_TRUE(map.OrderBoundaries(list, map.ParcelBoundaries()));
    EXPECT_EQ(expected, list);
    // Entry 0 ends at b, and entry 2 starts at c with the same bits. If NaN matched itself the
    // order would be 0, 2, 1; since it doesn't, each entry starts its own ring and the list stays
    // as given.
    EXPECT_EQ(list, (std::vector<int32_t> {0, 1, 2}));
}

// A star: every boundary shares one point, which keeps every one of them a
// candidate for every step.
TEST(VfkOrdering, ManyBoundariesAtOnePointKeepListOrder)
{
    VfkMapData map;
    const int32_t centre = map.AddPoint(0, 0);
    constexpr int Spokes = 2000;
    std::vector<int32_t> list;
    for (int i = 0; i < Spokes; ++i) {
        // The tips all have different coordinates, so spokes can meet only at the centre.
        const int32_t tip = map.AddPoint(1 + i, 1);
        list.push_back(map.AddParcelBoundary(VfkSegments {{tip, 3, 0}, {centre, 3, 0}}, "p", "", 0));
    }
    std::vector<int32_t> expected = list;
    // The chain reaches the centre, takes the next spoke outwards and stops at its tip, where
    // nothing joins. The spoke after that starts anew and ends at the centre again. Each step thus
    // picks the first waiting entry, and no swap changes the order.
    const bool expectedRings = ReferenceOrder(expected, map.ParcelBoundaries(), map.Points());
    EXPECT_EQ(expectedRings, map.OrderBoundaries(list, map.ParcelBoundaries()));
    EXPECT_EQ(expected, list);
}
