// The thermal-bridge program's XML model: exact bytes, number formats and
// colours, and texts that stay well-formed whatever they hold.
#include <gtest/gtest.h>

#include "Thermal/GeometryConvertor.h"
#include "Thermal/GeometryConvertorInput.h"
#include "Thermal/ThermiqXml.h"
#include "support/ScopedDecimalCommaLocale.h"

namespace {

using namespace Thermal;

// Returning std::string by value gives the caller text that outlives `out`, even if WriteXml hands
// back a reference to the buffer it was given.
std::string Xml(const GeometryConvertorInput& model, bool conditions = false)
{
    std::string out;
    return GeometryConvertor::WriteXml(model, out, conditions);
}

// Cuts at each newline without keeping it, then adds whatever follows the last one. The result has
// at least one entry: an empty text gives one empty string, and a final newline would show as an
// extra empty entry, which matters to the tests that count lines exactly.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Fields other than the two corners keep Block3D's defaults. Corners are integers in
// ten-thousandths of the written unit, so 2500 comes out as 0,25.
Block3D XmlTestBlock(std::array<int64_t, 3> min, std::array<int64_t, 3> max)
{
    Block3D block;
    block.min = min;
    block.max = max;
    return block;
}

// The box has no extent in x, which makes it flat; 10000 by 5000 comes out as 1 by 0,5. `set` is
// the index of the sandwich_properties entry whose group takes the box.
Boundary3D MakeFlat(int32_t set)
{
    Boundary3D box;
    box.min = {0, 0, 0};
    box.max = {0, 10000, 5000};
    box.material = set;
    return box;
}

// No newline follows the closing tag. Five lines precede the first block, so the tests below find
// that block's comment at index 5 and its element at index 6.
constexpr const char* kEmptyModel = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                    "<!--Software: 'BrakenfeldInsulation-Thermiq' Exporter: 'Korvex'-->\n"
                                    "<MeshBlock3D name=\"\" structure.type=\"0\" comment=\"\">\n"
                                    "\t<!--Nehomogenní blok-->\n"
                                    "\t<Block3DGroup name=\"\" layer.type=\"0\" lambda=\"0\" mju=\"0\" density=\"0\" cp=\"0\">\n"
                                    "\t</Block3DGroup>\n"
                                    "</MeshBlock3D>";

TEST(ThermiqXml, EmptyModelIsSevenLines)
{
    EXPECT_EQ(Xml(GeometryConvertorInput()), kEmptyModel);
}

TEST(ThermiqXml, NumberFormats)
{
    struct Fixed {
        int64_t value;
        int places;
        const char* expected;
    };
    // Each integer is the value times ten to the power of places. 500 needs a zero filled in after
    // the comma, while 10000 loses both comma and zeros. The int64_t minimum has no positive
    // counterpart in its type, so negating it before formatting would overflow.
    const Fixed fixed[] = {{12345, 4, "1,2345"}, {10000, 4, "1"}, {-15000, 4, "-1,5"}, {500, 4, "0,05"},
        {0, 4, "0"}, {2500, 4, "0,25"}, {std::numeric_limits<int64_t>::min(), 4, "-922337203685477,5808"},
        {123456789012, 12, "1234,56789012"}};
    for (const Fixed& c : fixed) {
        std::string line;
        AppendFixedPointAttribute(line, "v", c.value, c.places);
        EXPECT_EQ(line, std::string(" v=\"") + c.expected + "\"") << c.value;
    }
    struct Decimal {
        double value;
        int places;
        const char* expected;
    };
    // 0.9996 rounds to 1,000 and is then trimmed to 1; -0.0004 rounds to zero and must lose its
    // sign. 30.5 tells rounding half up from rounding half to even, which would give 30. 1e20 is
    // beyond int64_t, so a detour through that type would break it.
    const Decimal decimals[] = {{0.035, 3, "0,035"}, {1.5, 3, "1,5"}, {2.0, 3, "2"}, {0.9996, 3, "1"},
        {-0.0004, 3, "0"}, {0.0349, 3, "0,035"}, {2400, 3, "2400"}, {-0.5, 3, "-0,5"}, {30.6, 0, "31"},
        {30.5, 0, "31"}, {1e20, 3, "100000000000000000000"}};
    for (const Decimal& c : decimals) {
        std::string line;
        AppendDecimalAttribute(line, "v", c.value, c.places);
        EXPECT_EQ(line, std::string(" v=\"") + c.expected + "\"") << c.value;
    }
}

TEST(ThermiqXml, BlocksWithColoursAndValues)
{
    GeometryConvertorInput model;
    Block3D red = XmlTestBlock({0, 0, 0}, {2500, 10000, -15000});
    // The helper left the z minimum at 0, above the maximum of -15000; now the block runs from -3
    // to -1,5.
    red.min[2] = -30000;
    red.material_name = "Cihla \"P\"";
    red.color = 0x00FF0000;
    red.lambda = 0.0349;
    red.density = 2400;
    red.r = -0.5;
    Block3D white = XmlTestBlock({0, 0, 0}, {1, 1, 1});
    white.color = -1;
    // The middle block has equal x bounds. The empty model's seven lines plus two for each
    // remaining block make 11.
    model.blocks = {red, XmlTestBlock({0, 0, 0}, {0, 5, 5}), white};
    const std::vector<std::string> lines = Lines(Xml(model));
    ASSERT_EQ(lines.size(), 11u) << "the block of zero thickness is left out";
    EXPECT_EQ(lines[5], "\t\t<!--Blok materiálu 'Cihla \"P\"'-->");
    EXPECT_EQ(lines[6],
        "\t\t<Block3D materialName=\"Cihla &quot;P&quot;\" xMin=\"0\" xMax=\"0,25\" yMin=\"0\" yMax=\"1\" zMin=\"-3\" "
        "zMax=\"-1,5\" lambda=\"0,035\" mju=\"0\" emissivity1=\"0,9\" emissivity2=\"0,9\" density=\"2400\" Sd=\"0\" "
        "R=\"-0,5\" cp=\"0\" color=\"#C8FF0000\" materialID=\"Cihla &quot;P&quot;\" />");
    // Index 7 is the white block's comment. Neither input colour has C8 as its top byte
    // (0x00FF0000 has 00, -1 has FF), so that byte is replaced rather than passed through.
    EXPECT_NE(lines[8].find("color=\"#C8FFFFFF\""), std::string::npos);
}

TEST(ThermiqXml, SameBytesUnderADecimalCommaLocale)
{
    GeometryConvertorInput model;
    Block3D block = XmlTestBlock({0, 0, 0}, {12345, 10000, 500});
    block.lambda = 1.5;
    model.blocks.push_back(block);
    // Written before the locale guard exists, as the reference. The model has both a double
    // (lambda) and integer corners, so both number formatters are exercised.
    const std::string plain = Xml(model);
    korvex::test::ScopedDecimalCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no decimal-comma locale installed";
    EXPECT_EQ(Xml(model), plain);
}

TEST(ThermiqXml, TwoCompositesInOrder)
{
    GeometryConvertorInput model;
    model.sandwich_properties.resize(2);
    // The two lists name the composites in opposite orders, yet the groups must follow the
    // composite index, with outside before inside.
    model.outside_boundaries = {MakeFlat(1), MakeFlat(0)};
    model.inside_boundaries = {MakeFlat(0), MakeFlat(1)};
    model.thermal_properties["City"] = "Brno";
    const std::string xml = Xml(model, true);
    const char* const order[] = {"ID=\"Vnější\" IsInternal=\"False\" safetyRhMargin=\"0\" Rhsicr=\"0\" color=\"#c8616d8c\">",
        "ID=\"Vnitřní\" IsInternal=\"True\" safetyRhMargin=\"0\" Rhsicr=\"0\" color=\"#c88dc890\">",
        "ID=\"Vnější_1\" IsInternal=\"False\" safetyRhMargin=\"0\" Rhsicr=\"0\" color=\"#c8465064\">",
        "ID=\"Vnitřní_1\" IsInternal=\"True\" safetyRhMargin=\"0\" Rhsicr=\"0\" color=\"#c883fca2\">"};
    size_t at = 0;
    for (const char* group : order) {
        const size_t found = xml.find(group, at);
        ASSERT_NE(found, std::string::npos) << group;
        // The next search starts here, so the headers are found only if they follow one another in
        // the listed order.
        at = found;
    }
    EXPECT_NE(xml.find("\t<Block3DGroup Stat=\"\" Lokalita=\"Brno\" KlimOblast=\"\""), std::string::npos);
    EXPECT_NE(xml.find("ObvodKce=\"0\" plochaKce=\"0\" tloustkaObvodZdi=\"0\" nadmVyska=\"\""), std::string::npos);
    EXPECT_NE(xml.find("StavebniKonstrukce=\"\" >\n"), std::string::npos);
    const std::string box = "\t\t\t<!--Skupina okrajových podmínek-->\n\t\t\t<Block3DGroup>\n"
                            "\t\t\t<!--Okrajová podmínka-->\n\t\t\t\t<Boundary3D xMin=\"0\" xMax=\"0\" yMin=\"0\" "
                            "yMax=\"1\" zMin=\"0\" zMax=\"0,5\" normal=\"1\" />\n\t\t\t</Block3DGroup>\n";
    EXPECT_NE(xml.find(box), std::string::npos);
    EXPECT_TRUE(xml.ends_with("\t\t</Boundary3DGroup>\n\t</Block3DGroup>\n</MeshBlock3D>"));
}

TEST(ThermiqXml, GroupWithoutFlatBoxesIsLeftOut)
{
    GeometryConvertorInput model;
    model.sandwich_properties.resize(1);
    Boundary3D thick = MakeFlat(0);
    thick.max[0] = 5;
    // One box has extent along all three axes; the other is flat but names composite 3 when there
    // is only one. Neither may produce a group.
    model.outside_boundaries = {thick, MakeFlat(3)};
    EXPECT_EQ(Xml(model, true).find("Boundary3DGroup"), std::string::npos);
}

TEST(ThermiqXml, ConditionRows)
{
    GeometryConvertorInput model;
    model.sandwich_properties.resize(1);
    // English keys are turned into the program's row names: October gives Oktober, period3 gives
    // obdobi3. The entry already named Oktober adds no row and leaves the 31 days alone. Values
    // not given are written as 0.
    model.sandwich_properties[0].external.conditions = {{"October", {{"days", 30.6}, {"Te", 9.45}}},
        {"period3", {{"Rh", 80}}}, {"Oktober", {{"days", 1}}}};
    model.outside_boundaries = {MakeFlat(0)};
    const std::vector<std::string> lines = Lines(Xml(model, true));
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        // Keeps elements indented by exactly three tabs, minus comments, box groups and closing
        // tags; Boundary3D lines have a fourth tab and fail the first test.
        if (line.starts_with("\t\t\t<") && !line.starts_with("\t\t\t<!") && !line.starts_with("\t\t\t<Block3DGroup")
            && !line.starts_with("\t\t\t</"))
            rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "\t\t\t<Oktober days=\"31\" Te=\"9,45\" Rse=\"0\" RseSummer=\"0\" Sd=\"0\" Rh=\"0\" />");
    EXPECT_EQ(rows[1], "\t\t\t<obdobi3 days=\"0\" Te=\"0\" Rse=\"0\" RseSummer=\"0\" Sd=\"0\" Rh=\"80\" />");
}

TEST(ThermiqXml, TextsAreEscaped)
{
    // Tab and line breaks become character references because an XML parser would otherwise turn
    // them into spaces in an attribute. The control character 0x01 has no valid form in XML 1.0
    // and is dropped.
    EXPECT_EQ(EscapeAttribute("a\"b&c<d>e\tf\ng\rh\x01i"), "a&quot;b&amp;c&lt;d&gt;e&#9;f&#10;g&#13;hi");
    EXPECT_EQ(EscapeAttribute("Dům – plain"), "Dům – plain");
    // XML forbids two adjacent hyphens inside a comment, so a run of three needs a space in both
    // gaps.
    EXPECT_EQ(EscapeComment("a--b---c\x02"), "a- -b- - -c");
    GeometryConvertorInput model;
    model.signer = "x--y";
    EXPECT_NE(Xml(model).find("Exporter: 'x- -y'-->"), std::string::npos);
}

} // namespace
