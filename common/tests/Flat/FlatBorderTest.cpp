/*
 * Checks how failures cross the flat C exports. An exception raised behind an export must not
 * reach the caller: the caller gets a failure value, the host's handler gets one report and the
 * log one line. The parameterised cases send different exports down that path, while the plain
 * tests cover null handles, errors raised inside host functions, string allocation and the
 * allocator hook.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Diagnostics/exceptions.h"
#include "Flat/FlatBorder.h"
#include "Flat/ValueCallbacks.h"
#include "Flat/FlatHostFixture.h"

namespace korvex::test {
namespace {

using FlatBorderTest = FlatHostFixture;

// The search resumes behind each match, so overlapping ones are not counted: "aa" occurs once in
// "aaa". The part must not be empty, or the position would stop advancing and the loop would not
// end.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// What the log line of a failing export begins with.
const std::string ReportedLine = "ERROR Reported to the host: ";

// The case using this expects false, so the raised error, not the 1, must decide the export's
// result.
int ApprovalThatThrows(const char16_t*, const char16_t*)
{
    ThrowException(u"The host could not ask", 42);
    return 1;
}

struct FailureCase {
    const char* name;
    // Runs the failing export and checks its failure value.
    std::function<void(KXAddon* addon)> call;
    const char* message;
};

class FlatFailingExportTest : public FlatHostFixture, public testing::WithParamInterface<FailureCase> {};

TEST_P(FlatFailingExportTest, GivesItsFailureValueOneHandlerCallAndOneLogLine)
{
    const FailureCase& c = GetParam();
    Create(FlatHostFunctions{.showApproval = ApprovalThatThrows});
    // The log may already hold such lines, so the final check is relative to this count.
    const size_t before = Count(Log(), ReportedLine);
    EXPECT_NO_THROW(c.call(addon));
    const std::vector<HandlerReport> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].message.find(c.message), std::string::npos) << reports[0].message;
    // Holds even where the host function raised code 42: the report does not carry that code.
    EXPECT_EQ(reports[0].code, 0);
    EXPECT_FALSE(reports[0].report.empty());
    EXPECT_EQ(Count(Log(), ReportedLine), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Exports, FlatFailingExportTest,
    testing::Values(
        FailureCase{"ExceptionTest", [](KXAddon*) { ExceptionTest(); }, "Test KXException"},
        FailureCase{"DecorateIfcExportOfAMissingFile",
            [](KXAddon* addon) {
                EXPECT_EQ(AddonBase_DecorateIfcExport(addon, u"/nonexistent/model.ifc", u"Export", false), nullptr);
            },
            ""},
        FailureCase{"TestNetworkConnectivityToNobody",
            [](KXAddon*) { AddonBase_TestNetworkConnectivity(nullptr, "http://127.0.0.1:1/"); }, ""},
        FailureCase{"ApprovalWhoseHostFunctionThrew",
            [](KXAddon* addon) { EXPECT_FALSE(AddonBase_ShowApproval(addon, u"Title", u"Text")); },
            "The host could not ask"},
        FailureCase{"WriteWithANegativeOffset",
            [](KXAddon*) {
                // The address of Count merely serves as a non-null handle. No stream is behind it,
                // so the offset must be rejected before the handle is used.
                OutputStream_Write(reinterpret_cast<KXOutputStream*>(&Count), "x", -1, 1);
            },
            "negative"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(FlatBorderTest, NullHandlesGiveTheFailureValueAndALogLineWithoutTheHandler)
{
    // The failure value follows the export: 12 for the two command exports, null for pointers,
    // false for bools. The void ones show their failure in the log alone.
    EXPECT_EQ(AddonBase_ExecuteAddonCommand(nullptr, 7456784), 12);
    EXPECT_EQ(AddonBase_ExecuteAddonCustomCommand(nullptr, u"tools/x"), 12);
    EXPECT_EQ(AddonBase_GetUID(nullptr), nullptr);
    EXPECT_EQ(AddonBase_ExecutePlugin(nullptr, u"p", u"{}"), nullptr);
    EXPECT_FALSE(AddonBase_ShowApproval(nullptr, u"t", u"m"));
    EXPECT_FALSE(AddonBase_PreprocessDirectory(nullptr, u"/tmp"));
    AddonBase_ProjectOpened(nullptr);
    AddonBase_InitServer(nullptr, 1, 1);
    OutputStream_Write(nullptr, "x", 0, 1);
    AddonBase_Delete(nullptr);
    EXPECT_TRUE(Reports().empty());
    EXPECT_GE(Count(Log(), "Called with a null handle"), 9u);
}

TEST_F(FlatBorderTest, ThrowExceptionArrivesInTheLibraryWithItsCode)
{
    // Captures nothing, so the unary plus can turn it into a plain function pointer. CallHost must
    // throw on the library's side instead of handing back the 7.
    const auto failing = []() {
        ThrowException(u"Zápis selhal", 1234);
        return 7;
    };
    try {
        Flat::CallHost(+failing);
        ADD_FAILURE() << "nothing thrown";
    } catch (const KXException& error) {
        EXPECT_EQ(error.GetErrorCode(), 1234);
        EXPECT_STREQ(error.what(), "Zápis selhal");
    }
    // Outside a host function it is logged and dropped.
    EXPECT_NO_THROW(ThrowException(u"Nobody called", 5));
    EXPECT_NE(Log().find("Nobody called"), std::string::npos);
    // A later call that raises nothing must not pick up the error dropped above.
    EXPECT_NO_THROW(Flat::CallHost(+[]() { return 0; }));
}

TEST_F(FlatBorderTest, StringsAreLengthPrefixedAndZeroTerminated)
{
    // The length is passed in, so the zero in the middle counts as text: 3 units, with the
    // terminator behind them at index 3.
    KXString text = KXString_Alloc(u"a\0b", 3);
    EXPECT_EQ(KXString_Length(text), 3);
    EXPECT_EQ(text[1], u'\0');
    EXPECT_EQ(text[3], u'\0');
    KXString_Free(text);
    KXString empty = KXString_Alloc(nullptr, 2);
    EXPECT_EQ(KXString_Length(empty), 2);
    EXPECT_EQ(empty[0], u'\0');
    KXString_Free(empty);
    // A negative length gives null, which the length and free functions in turn accept.
    EXPECT_EQ(KXString_Alloc(u"x", -1), nullptr);
    EXPECT_EQ(KXString_Length(nullptr), 0);
    KXString_Free(nullptr);
}

TEST_F(FlatBorderTest, ALateSetAllocatorIsRefusedWithALogLine)
{
    // The library has allocated from malloc by now, so the hook can no longer change.
    delete new Flat::IntCallback();
    KXFlat_SetAllocator(nullptr, nullptr);
    EXPECT_NE(Log().find("Refused: Set allocator prior"), std::string::npos);
}

} // namespace
} // namespace korvex::test
