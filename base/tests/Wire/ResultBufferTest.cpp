// The result buffer holds the text and its NUL, or nothing is written.
#include <gtest/gtest.h>

#include <cstring>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "Wire/ResultBuffer.h"
#include "Wire/ResultCodes.h"

using namespace KorvexBase;

TEST(ResultBuffer, TheTextAndItsNulMustFit)
{
    struct Case {
        const char* why;
        std::size_t capacity;
        GSErrCode answer;
    };
    const Case cases[] = {
        {"n + 1 bytes hold the text and its NUL", 6, 5},
        {"a larger buffer too", 64, 5},
        {"n bytes have no room for the NUL", 5, kBufferTooSmall},
        {"an empty block", 0, kBufferTooSmall},
    };
    for (const Case& c : cases) {
        GSPtr buffer = GS::NewPtr(c.capacity);
        if (c.capacity > 0)
            std::memset(buffer, '#', c.capacity);
        EXPECT_EQ(AnswerText(buffer, "12345"), c.answer) << c.why;
        if (c.answer == kBufferTooSmall && c.capacity > 0) {
            EXPECT_EQ(buffer[0], '#') << c.why << ": nothing is written";
        }
        if (c.answer == 5) {
            EXPECT_STREQ(buffer, "12345") << c.why;
        }
        GS::DisposePtr(buffer);
    }
    EXPECT_EQ(AnswerText(nullptr, "12345"), kBufferTooSmall) << "no buffer";
}

TEST(ResultBuffer, AnEmptyTextWritesOneNul)
{
    GSPtr buffer = GS::NewPtr(4);
    std::memset(buffer, '#', 4);
    EXPECT_EQ(AnswerText(buffer, ""), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');
    GS::DisposePtr(buffer);
}

TEST(ResultBuffer, ATextWhoseLengthWouldReadAsBufferTooSmallIsRefused)
{
    // The length is checked before the buffer is touched: a view of the right
    // size over a small string is enough.
    const char small[] = "x";
    EXPECT_EQ(AnswerText(nullptr, std::string_view(small, kLongestAnswer + 1)), APIERR_MEMFULL);
    EXPECT_EQ(AnswerText(nullptr, std::string_view(small, kLongestAnswer)), kBufferTooSmall);
}
