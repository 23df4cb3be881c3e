// The host error texts against a copy of the table the add-ons have always
// reported, character for character; codes outside it are unknown.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "APIErrorTexts.h"

namespace {

TEST(APIErrorTexts, EveryCodeGivesItsTextExactly)
{
    std::ifstream fixture(KORVEX_TOOLS_FIXTURES "/host_error_texts.tsv");
    ASSERT_TRUE(fixture);
    const APIErrorTexts texts;
    int rows = 0;
    for (std::string line; std::getline(fixture, line); ++rows) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const Int32 code = static_cast<Int32>(std::stoul(line.substr(0, tab), nullptr, 16));
        EXPECT_EQ(texts.GetText(code), line.substr(tab + 1)) << line.substr(0, tab);
    }
    EXPECT_EQ(rows, 73);
}

TEST(APIErrorTexts, CodesOutsideTheTableAreUnknown)
{
    const APIErrorTexts texts;
    for (Int32 code : {0, 1, static_cast<Int32>(0x81060004), static_cast<Int32>(0x810603EB)})
        EXPECT_EQ(texts.GetText(code), "Unknown error code.") << code;
}

} // namespace
