// The character reader as tables of inputs and the calls' results, run over a
// text in memory and over streams that hand out one or three bytes at a time (with
// the mark following the position, so tokens and numbers straddle refills).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Formats/Reader.h"
#include "Formats/StreamReader.h"
#include "Formats/StringReader.h"
#include "Streams/InputStream.h"

namespace {

// Hands out at most `step` bytes per Read.
class SteppedStream : public InputStream {
public:
    // A step of zero would make Read return 0 without ever reaching the end, so it has to be at
    // least 1.
    SteppedStream(std::string data, size_t step) : m_data(std::move(data)), m_step(step) {}
    int64_t Read(void* buffer, size_t size) override
    {
        // The end is reported as -1, not 0, and again on further calls, since the position no
        // longer moves.
        if (m_position >= m_data.size())
            return -1;
        const size_t count = std::min({size, m_step, m_data.size() - m_position});
        std::memcpy(buffer, m_data.data() + m_position, count);
        m_position += count;
        return static_cast<int64_t>(count);
    }

private:
    std::string m_data;
    size_t m_step;
    size_t m_position = 0;
};

enum class Source { Text, StreamByOne, StreamByThree };

// Names the parameter in the test's name, where googletest accepts letters, digits and
// underscores.
std::string SourceName(const testing::TestParamInfo<Source>& info)
{
    switch (info.param) {
    case Source::Text:
        return "Text";
    case Source::StreamByOne:
        return "StreamByOne";
    case Source::StreamByThree:
        return "StreamByThree";
    }
    return "Unknown";
}

// A reader over `input` of the kind the parameter names, with what it reads from.
struct ReaderUnderTest {
    // The input is copied into a member first, because the text reader is given a pointer and the
    // argument may be a temporary.
    ReaderUnderTest(Source source, const std::string& input) : text(input)
    {
        if (source == Source::Text) {
            reader = std::make_unique<StringReader>(text.c_str());
            return;
        }
        stream = std::make_unique<SteppedStream>(input, source == Source::StreamByOne ? 1 : 3);
        reader = std::make_unique<StreamReader>(stream.get());
    }
    std::string text;
    std::unique_ptr<SteppedStream> stream;
    // Declared last, so it is destroyed before the text or stream it was built on.
    std::unique_ptr<Reader> reader;
};

// Tests of this suite run once per source, and the expected results must not depend on how the
// bytes arrive.
class ReaderTable : public testing::TestWithParam<Source> {};

INSTANTIATE_TEST_SUITE_P(Sources, ReaderTable,
    testing::Values(Source::Text, Source::StreamByOne, Source::StreamByThree), SourceName);

// In the tables a result of 0 is a token ended by a delimiter, or an empty one where no token can
// start. 1 is a word that ran into the end or a byte of 128 or more, -1 the end before a token,
// and -2 an unclosed quote.
struct TokenStep {
    int result;
    std::string token;
};

struct TokenCase {
    std::string input;
    char quote;
    std::vector<TokenStep> steps; // consecutive ReadToken calls
    // Shows what was left unconsumed; -1 stands for the end and also for the byte 0xFF.
    int nextChar;                 // PeekChar afterwards
};

TEST_P(ReaderTable, ReadTokenSplitsWordsQuotesAndEscapes)
{
    // A semicolon closes a word and belongs to it, so "abc_1-2;x" gives "abc_1-2;" and "x". A
    // minus may continue a word but not start one: "-5" gives an empty token and stays in place. A
    // leading byte of 128 or more is returned as its signed value, 0xC3 as 195 − 256 = -61.
    const std::vector<TokenCase> cases = {
        {"  abc_1-2;x", 0, {{0, "abc_1-2;"}, {1, "x"}, {-1, ""}}, -1},
        {"'it''s' rest", '\'', {{0, "it''s"}, {1, "rest"}}, -1},
        {"'open", '\'', {{-2, "open"}}, -1},
        {"'", '\'', {{-2, ""}}, -1},
        {"'ab'", '\'', {{0, "ab"}, {-1, ""}}, -1},
        {"-5", 0, {{0, ""}}, '-'},
        {"a-b-", 0, {{1, "a-b-"}}, -1},
        {"abc(d", 0, {{0, "abc"}}, '('},
        {";", 0, {{0, ";"}}, -1},
        // An escape takes the next byte, the quote included.
        {"'a\\'b' x", '\'', {{0, "a\\'b"}, {1, "x"}}, -1},
        {"a\\ b", 0, {{1, "a\\ b"}}, -1},
        {"a\\", 0, {{1, "a\\"}}, -1},
        // After "X0" the backslash ends an encoded sequence instead of escaping.
        {"'\\X2\\00E9\\X0\\' z", '\'', {{0, "\\X2\\00E9\\X0\\"}, {1, "z"}}, -1},
        // A double quote is doubled by nothing: two in a row are two tokens.
        {"\"a b\" c", '"', {{0, "a b"}, {1, "c"}}, -1},
        {"\"a\"\"b\"", '"', {{0, "a"}, {0, "b"}}, -1},
        // A quote character is only a quote when asked for.
        {"'ab'", 0, {{0, ""}}, '\''},
        // Bytes of 128 or more: first, one ends nothing; later, one ends the token.
        {"\xC3\xA9", 0, {{-61, ""}}, -61},
        {"ab\xC3z", 0, {{1, "ab\xC3"}, {1, "z"}}, -1},
        {"'a\xC3" "b'", '\'', {{-2, "a\xC3"}}, 'b'},
        {"\xFF" "a", 0, {{-1, ""}}, -1},
        {"\\\xC3x", 0, {{1, "\\\xC3x"}}, -1},
        // Comments and white space before a token.
        {"/* c */ word /**/\tw2", 0, {{0, "word"}, {1, "w2"}}, -1},
        {"/x", 0, {{0, ""}}, '/'},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE("input: " + c.input);
        ReaderUnderTest under(GetParam(), c.input);
        Reader& reader = *under.reader;
        for (const TokenStep& step : c.steps) {
            reader.mark = reader.position;
            // Old content in the string shows whether ReadToken clears it before filling it.
            std::string token = "stale";
            const int result = reader.ReadToken(token, c.quote);
            EXPECT_EQ(step.result, result);
            // For the other negative results the token is not compared, so the empty string in
            // those rows is no promise about its content.
            if (result >= 0 || result == -2) {
                EXPECT_EQ(step.token, token);
            }
        }
        EXPECT_EQ(c.nextChar, reader.PeekChar());
    }
}

TEST_P(ReaderTable, SkipWhiteSpaceSkipsBlanksAndComments)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {" /* a */ /**/ x", 'x'},
        {"/x", '/'},
        {"/*/x", 'x'},
        {"/** ** */y", 'y'},
        {"/* a **/ /* b */z", 'z'},
        {"\r\n\t z", 'z'},
        {"/* never closed", -1},
        {"/* ends in a star *", -1},
        {"   ", -1},
        {"", -1},
        {"/", '/'},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE("input: " + input);
        ReaderUnderTest under(GetParam(), input);
        EXPECT_EQ(expected, under.reader->SkipWhiteSpace());
    }
}

// The result counts the characters of the number without the white space before it; -2 means no
// number stands there and -1 that the input is at its end.
struct DoubleCase {
    std::string input;
    std::vector<std::pair<int, double>> steps; // result and value of consecutive ReadDouble calls
};

TEST_P(ReaderTable, ReadDoubleParsesAsTheCRuntimeInTheCLocale)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::string longNumber = "0.000000000000000000000000000000000000001234";
    // The longest valid prefix counts. "1e" gives 1 with one character taken, and the "e" left
    // over makes the next call fail with -2. "0x1p4" is 1 · 2^4 = 16, but "0x" without digits is
    // just 0. Values out of range become infinity or zero and still consume all their characters.
    // The long number spans many refills of a stepped stream.
    const std::vector<DoubleCase> cases = {
        {" 1.5e3,2", {{5, 1500.0}, {1, 2.0}, {-1, 0.0}}},
        {"-2.5E-2 +7", {{7, -0.025}, {2, 7.0}}},
        {".5 5. 1e", {{2, 0.5}, {2, 5.0}, {1, 1.0}, {-2, 0.0}}},
        {"1.5e+ 2", {{3, 1.5}, {-2, 0.0}}},
        {"0x1p4 0x", {{5, 16.0}, {1, 0.0}}},
        {"1e999 -1e999 1e-999", {{5, inf}, {6, -inf}, {6, 0.0}}},
        {"inf -Infinity", {{3, inf}, {9, -inf}}},
        {"+-1", {{-2, 0.0}}},
        {"-", {{-2, 0.0}}},
        {"abc", {{-2, 0.0}}},
        {"/* c */ 3", {{1, 3.0}}},
        {longNumber, {{static_cast<int>(longNumber.size()), 1.234e-39}}},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE("input: " + c.input);
        ReaderUnderTest under(GetParam(), c.input);
        Reader& reader = *under.reader;
        // The comma joins the blanks here, so "1.5e3,2" reads as two numbers.
        reader.SetWhiteSpace(" ,\t\r\n");
        for (const auto& [result, value] : c.steps) {
            reader.mark = reader.position;
            // A start value no case expects shows that failing calls store 0 as well.
            double read = -123.0;
            EXPECT_EQ(result, reader.ReadDouble(read));
            EXPECT_DOUBLE_EQ(value, read);
        }
    }
}

TEST_P(ReaderTable, ReadDoubleLeavesThePositionWhenNoNumberStands)
{
    ReaderUnderTest under(GetParam(), "abc nan");
    Reader& reader = *under.reader;
    double value = 1.0;
    EXPECT_EQ(-2, reader.ReadDouble(value));
    EXPECT_EQ(0.0, value);
    EXPECT_EQ('a', reader.PeekChar());
    std::string word;
    // Taking "abc" as a word is what gets the reader to "nan": the failed ReadDouble would
    // otherwise meet the same letter again.
    reader.ReadToken(word, 0);
    EXPECT_EQ(3, reader.ReadDouble(value));
    // NaN is not equal even to itself, so EXPECT_EQ could not be used.
    EXPECT_TRUE(std::isnan(value));
}

struct IntegerCase {
    std::string input;
    int base;
    int result;
    int64_t value;
};

TEST_P(ReaderTable, ReadIntegerParsesAsTheCRuntime)
{
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    // Base 0 takes the base from the prefix, so "017" is 1 · 8 + 7 = 15. "0xg" has no hex digit
    // after the x and yields just the 0. Values out of range are clamped, yet all their digits are
    // consumed. Bases 1 and 37 are refused with -2. The vertical tab is counted in the result,
    // unlike the blank before -42.
    const std::vector<IntegerCase> cases = {
        {"123abc", 10, 3, 123},
        {" -42;", 10, 3, -42},
        {"+7", 10, 2, 7},
        {"0x1F", 16, 4, 31},
        {"0x1F", 0, 4, 31},
        {"0x1F", 10, 1, 0},
        {"0xg", 16, 1, 0},
        {"017", 0, 3, 15},
        {"z", 36, 1, 35},
        {"99999999999999999999", 10, 20, max},
        {"9223372036854775807", 10, 19, max},
        {"-9223372036854775808", 10, 20, min},
        {"-99999999999999999999", 10, 21, min},
        {"12", 1, -2, 0},
        {"12", 37, -2, 0},
        {"\v7", 10, 2, 7},
        {"x", 10, -2, 0},
        {"", 10, -1, 0},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE("input: " + c.input + " base " + std::to_string(c.base));
        ReaderUnderTest under(GetParam(), c.input);
        // Neither 0 nor any other expected value, so a call that leaves the variable alone is
        // noticed.
        int64_t value = -5;
        EXPECT_EQ(c.result, under.reader->ReadInteger(value, c.base));
        EXPECT_EQ(c.value, value);
    }
}

TEST_P(ReaderTable, LinesCountLineFeedsConsumed)
{
    ReaderUnderTest under(GetParam(), "a\nb\n'x\ny' 1\n2");
    Reader& reader = *under.reader;
    EXPECT_EQ('a', reader.NextChar());
    EXPECT_EQ('\n', reader.NextChar());
    EXPECT_EQ(2, reader.line);
    // Moving back does not lower the line count.
    EXPECT_EQ('\n', reader.Move(-1));
    EXPECT_EQ(2, reader.line);
    EXPECT_EQ('b', reader.Move(1));
    // The same line feed is consumed a second time and counted again, which is why the last line
    // ends up as 6 although the text has five.
    EXPECT_EQ(3, reader.line);
    std::string token;
    EXPECT_EQ(0, reader.ReadToken(token, 0));
    EXPECT_EQ("b", token);
    EXPECT_EQ(0, reader.ReadToken(token, '\''));
    EXPECT_EQ("x\ny", token);
    // Two more were counted: the one skipped before the quote and the one inside it.
    EXPECT_EQ(5, reader.line);
    int64_t number = 0;
    EXPECT_EQ(1, reader.ReadInteger(number, 10));
    EXPECT_EQ(1, reader.ReadInteger(number, 10));
    EXPECT_EQ(2, number);
    EXPECT_EQ(6, reader.line);
    EXPECT_TRUE(reader.IsEnd());
}

TEST_P(ReaderTable, MoveBeyondTheBufferedDataRewinds)
{
    ReaderUnderTest under(GetParam(), "abcdef");
    Reader& reader = *under.reader;
    // Set to something other than the default so that the reset at the end can be seen.
    reader.SetWhiteSpace(",");
    EXPECT_EQ('d', reader.Move(3));
    EXPECT_EQ('f', reader.Move(2));
    // Only one character is left to pass, so the position stops at the end, 6, and does not go to
    // 10. Moving back by 2 therefore lands on e at 4.
    EXPECT_EQ(-1, reader.Move(5));
    EXPECT_TRUE(reader.IsEnd());
    EXPECT_EQ('e', reader.Move(-2));
    // Going back before the start ends at the first character and resets the reader: the line is 1
    // again and the white space is the default set.
    EXPECT_EQ('a', reader.Move(-100));
    EXPECT_EQ(1, reader.line);
    EXPECT_EQ(Reader::DefaultWhiteSpace, reader.whiteSpace);
}

TEST_P(ReaderTable, SkipUntilAndSkipWhileStopAtTheSetOrTheEnd)
{
    ReaderUnderTest under(GetParam(), "aaab;c\xFF" "d");
    Reader& reader = *under.reader;
    EXPECT_EQ('b', reader.SkipWhile("a"));
    EXPECT_EQ(';', reader.SkipUntil(";"));
    // The character at the position is tested first, so a repeated call stays where it is.
    EXPECT_EQ(';', reader.SkipUntil(";"));
    // Steps over the semicolon so that the next search starts at c.
    reader.NextChar();
    EXPECT_EQ(-1, reader.SkipUntil("d")); // the byte 0xFF reads as the end
    EXPECT_EQ(-1, reader.NextChar());     // and is consumed as such
    EXPECT_EQ('d', reader.PeekChar());
    // The last character belongs to the set, so skipping runs into the end.
    EXPECT_EQ(-1, reader.SkipWhile("d"));
}

TEST(StringReader, NullTextReadsAsEmpty)
{
    // A null pointer is accepted and behaves like an empty text: reads report the end, and Fill
    // has nothing to add.
    StringReader reader(nullptr);
    EXPECT_TRUE(reader.IsEnd());
    EXPECT_EQ(-1, reader.NextChar());
    std::string token;
    EXPECT_EQ(-1, reader.ReadToken(token, '\''));
    EXPECT_FALSE(reader.Fill());
}

} // namespace
