// The quantities report: its golden text for the layouts that matter, numbers in
// the C locale, and names with quotes and semicolons read back whole by Python's
// csv module.
#include <gtest/gtest.h>

#include "Ifc/QuantitiesReport.h"
#include "Streams/StringOutputStream.h"
#include "support/ScopedDecimalCommaLocale.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace korvex::test {
namespace {

std::string Report(const std::vector<TQuantityReportRow>& rows, const std::map<int32_t, std::wstring>& names)
{
    std::string text;
    StringOutputStream out(text);
    WriteQuantitiesReport(rows, names, out);
    return text;
}

struct ReportCase {
    const char* name;
    std::vector<TQuantityReportRow> rows;
    std::map<int32_t, std::wstring> names;
    const char* expected;
};

class QuantitiesReportTable : public ::testing::TestWithParam<ReportCase> {};

TEST_P(QuantitiesReportTable, WritesTheGoldenText)
{
    EXPECT_EQ(Report(GetParam().rows, GetParam().names), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, QuantitiesReportTable,
    ::testing::Values(
        ReportCase{"Empty", {}, {}, "\"ifc element id\";\"element guid\"\r\n"},
        // A, B, A: two materials, four columns; the third row fills A's again and
        // rows sharing a material stay apart.
        ReportCase{"SharedMaterials",
            {{"wall-1", 21, 3, 2.5, 0.125}, {"wall-1", 21, 8, 4.0, 1.0}, {"wall-1", 21, 3, 1.0 / 3.0, -0.0000004}},
            {{3, L"Brick"}, {8, L"Insulation \u00e9"}},
            "\"ifc element id\";\"element guid\";\"vol Brick\";\"sur Brick\";\"vol Insulation \xc3\xa9\";"
            "\"sur Insulation \xc3\xa9\"\r\n"
            "21;wall-1;0.125000;2.500000;;\r\n"
            "21;wall-1;;;1.000000;4.000000\r\n"
            "21;wall-1;-0.000000;0.333333;;\r\n"},
        // A material without a looked-up name prints an empty name.
        ReportCase{"UnnamedMaterial", {{"slab-9", 40, 5, 1e6, 12345.6789}}, {},
            "\"ifc element id\";\"element guid\";\"vol \";\"sur \"\r\n"
            "40;slab-9;12345.678900;1000000.000000\r\n"},
        ReportCase{"QuoteInName", {{"beam-2", 7, 1, 1.0, 2.0}}, {{1, L"Oak \"A\"; planed"}},
            "\"ifc element id\";\"element guid\";\"vol Oak \"\"A\"\"; planed\";\"sur Oak \"\"A\"\"; planed\"\r\n"
            "7;beam-2;2.000000;1.000000\r\n"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(QuantitiesReport, PrintsNumbersWithAPointUnderADecimalCommaLocale)
{
    ScopedDecimalCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(Report({{"w", 1, 2, 1234.5, 0.25}}, {{2, L"M"}}),
        "\"ifc element id\";\"element guid\";\"vol M\";\"sur M\"\r\n1;w;0.250000;1234.500000\r\n");
}

TEST(QuantitiesReport, ReadsBackWholeThroughPythonsCsvModule)
{
    TempDir folder;
    const std::filesystem::path path = folder / "mat_report.csv";
    WriteFile(path,
        Report({{"door-1", 5, 1, 1.5, 0.5}, {"door-2", 6, 2, 2.0, 0.75}},
            {{1, L"Glass \"clear\"; 8 mm"}, {2, L"Frame;\"pine\""}}));
    // Prints each row's field count and then the header cells, one a line.
    const std::string script = R"(import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, delimiter=';'))
print(' '.join(str(len(r)) for r in rows))
print('\n'.join(rows[0]))
)";
    std::string output;
    ASSERT_EQ(RunTool({"python3", "-c", script, path.string()}, &output), 0) << output;
    EXPECT_EQ(output,
        "6 6 6\n"
        "ifc element id\nelement guid\n"
        "vol Glass \"clear\"; 8 mm\nsur Glass \"clear\"; 8 mm\nvol Frame;\"pine\"\nsur Frame;\"pine\"\n");
}

} // namespace
} // namespace korvex::test
