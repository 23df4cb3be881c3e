/*
 * Checks what the exception classes report: message, code and description, the chain of causes,
 * the backtrace, copies, rethrowing and logging. The throwing functions sit at file scope, outside
 * the unnamed namespace, and tests reach them through a catching helper that hands back a copy of
 * the exception. The report text is then compared whole or split into lines, with frame lines
 * tested by form because addresses differ from run to run. One global carries the source line of
 * the latest log call from the logging helper to the test that expects that line in the log file.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Diagnostics/exceptions.h"
#include "Library/DLLExport.h"
#include "Library/utils.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"

// Exported and never inlined, so that backtraces name them.
DLLExport __attribute__((noinline)) void KorvexExceptionTestThrowIO()
{
    // Code 5 brings the text "Input/output error" into the report, and the backtrace tests compare
    // it literally, so code and message can't change on their own.
    throw KXIOException(5, "io failed");
}

DLLExport __attribute__((noinline)) void KorvexExceptionTestThrowWithCause()
{
    // The new exception is thrown while the first is still being handled. That alone makes the
    // first its cause; nothing is passed explicitly.
    try {
        KorvexExceptionTestThrowIO();
    } catch (...) {
        throw KXException(7, "outer");
    }
}

// Source line of the latest Log call. KorvexExceptionTestLog writes it and the log test reads it
// afterwards to build the expected position.
int g_logCallLine = 0;

DLLExport __attribute__((noinline)) void KorvexExceptionTestLog(const KXThrowable& throwable, bool wide)
{
    if (wide) {
        // The Log call must stay on the line right after this assignment. A line put between them
        // would make the recorded number one too small.
        g_logCallLine = __LINE__ + 1;
        throwable.Log(std::wstring(L"while saving \u00e9"), true);
    } else {
        g_logCallLine = __LINE__ + 1;
        // These two bytes are the UTF-8 form of the wide letter used above, so both branches must
        // leave the same bytes in the log file.
        throwable.Log(std::string("while saving \xc3\xa9"), true);
    }
    asm volatile("" ::: "memory"); // keeps the call from becoming a tail call
}

namespace {

// Splits a report into lines that keep their line feed, so that joining them gives the text again.
// "a\nb" becomes "a\n" and "b", an empty text gives no lines, and a final line feed does not add
// an empty line.
std::vector<std::wstring> ReportLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

// Runs the thrower and returns a copy of what it threw, so the result is examined after the
// handler has ended. Exceptions of other types pass through, and a thrower that returns normally
// ends in a logic_error, which fails the test.
template <typename Exception, typename Thrower>
Exception Catch(Thrower thrower)
{
    try {
        thrower();
    } catch (const Exception& exception) {
        return exception;
    }
    throw std::logic_error("nothing thrown");
}

// A frame line: blanks, number, " 0x", 16 upper-case hex digits, then either the
// line feed (unresolved) or " function (file:line)" and the line feed.
bool IsFrameLine(const std::wstring& line, bool resolved)
{
    size_t at = line.find_first_not_of(L' ');
    size_t digits = line.find_first_not_of(L"0123456789", at);
    // A blank line has no first character to find and is refused before the comparison. In "  1
    // 0x..." the number starts at 2 and ends at 3, so the address digits begin at 3 + 3 = 6.
    if (at == std::wstring::npos || digits == at || line.compare(digits, 3, L" 0x") != 0)
        return false;
    size_t hex = digits + 3;
    // Demands exactly sixteen digits: with fewer, the first other character comes before hex + 16,
    // with more, after it. The 17 leaves room for at least the line feed.
    if (line.size() < hex + 17 || line.find_first_not_of(L"0123456789ABCDEF", hex) != hex + 16)
        return false;
    std::wstring rest = line.substr(hex + 16);
    if (!resolved)
        return rest == L"\n";
    // Searched from the end, because a demangled name can itself hold " (" and colons. An open
    // position above 1 means that at least one character of a name stands between the two blanks.
    size_t open = rest.rfind(L" (");
    size_t colon = rest.rfind(L':');
    return rest.size() > 4 && rest[0] == L' ' && open != std::wstring::npos && open > 1 && colon != std::wstring::npos
        && colon > open && rest.compare(rest.size() - 2, 2, L")\n") == 0;
}

TEST(KXException, MessagesCodesAndDescriptions)
{
    struct Case {
        const char* name;
        KXException exception;
        int code;
        std::wstring formatted;
    };
    const std::wstring czech = L"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148";
    // The host codes are written as 32-bit patterns and reported signed: 0x81060066 is 2164654182,
    // less 4294967296 gives -2130313114. A description follows the code only when the code is not
    // 0.
    const Case cases[] = {
        {"wide message", KXException(czech), 0, czech + L" (0)"},
        {"narrow message", KXException(std::string("plain")), 0, L"plain (0)"},
        {"host code", KXException(static_cast<int>(0x81060066), "x"), -2130313114,
            L"x (-2130313114) - The passed index is out of range."},
        {"first host code", KXException(static_cast<int>(0x81060001), "x"), -2130313215,
            L"x (-2130313215) - General error code."},
        {"last host code", KXException(static_cast<int>(0x810603EA), "x"), -2130312214,
            L"x (-2130312214) - The originating library part file is missing. The document name is still filled."},
        {"system code", KXException(ENOENT, "open"), ENOENT, L"open (2) - No such file or directory"},
        {"unknown code", KXException(12345, "odd"), 12345, L"odd (12345) - Unknown error 12345"},
        {"io without code", KXIOException("io"), 0, L"io (0)"},
        {"io with code", KXIOException(5, "io"), 5, L"io (5) - Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.exception.GetErrorCode(), c.code);
        EXPECT_EQ(c.exception.FormatMsg(), c.formatted);
    }
    // what() carries the bare message in UTF-8, without the code that FormatMsg appends.
    EXPECT_EQ(std::string(KXException(czech).what()), CUtils::WstringToStringUTF8(czech));
    EXPECT_EQ(KXException(0, "none").GetError(), L"");
}

TEST(KXThrowable, PlainThrowablesFormatTheirMessage)
{
    // Neither class has a code to show, so no parentheses follow the message.
    EXPECT_EQ(KXError("programming").FormatMsg(), L"programming");
    EXPECT_EQ(KXThrowable("base").FormatMsg(), L"base");
    // A null message is accepted and reads as an empty text.
    EXPECT_STREQ(KXThrowable(nullptr).what(), "");
}

TEST(KXThrowable, ReportFirstLineEndsWithAClosingParenthesis)
{
    // The last parenthesis and the line feed come from the report, not from FormatMsg, which would
    // end at "error".
    EXPECT_EQ(KXException(5, "x").ToWstring(0, false), L"Exception: x (5) - Input/output error)\n");
    // Each indent level is two blanks, so level 2 starts with four.
    EXPECT_EQ(KXError("e").ToWstring(2, false), L"    Exception: e)\n");
    const std::wstring czech = L"\u010dau";
    EXPECT_EQ(KXException(czech).ToString(0, false), CUtils::WstringToStringUTF8(L"Exception: " + czech + L" (0))\n"));
}

TEST(KXThrowable, CausesAreReportedIndentedByKind)
{
    struct Case {
        const char* name;
        void (*throwCause)();
        int indent;
        std::wstring expected;
    };
    // The cause stands one level deeper than the report itself: with indent 1 the report has two
    // blanks and the cause four. Only a cause that is itself a throwable brings the closing
    // parenthesis and a line feed; the other kinds end with their text.
    const Case cases[] = {
        {"std::exception", [] { throw std::runtime_error("disk"); }, 1, L"  Exception: t)\n    std::exception: disk"},
        {"narrow C string", [] { throw "bare text"; }, 0, L"Exception: t)\n  bare text"},
        {"wide C string", [] { throw L"wide \u00e9"; }, 0, L"Exception: t)\n  wide \u00e9"},
        {"anything else", [] { throw 42; }, 0, L"Exception: t)\n  generic exception"},
        {"throwable", [] { throw KXException(0, "inner"); }, 0, L"Exception: t)\n  Exception: inner (0))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.throwCause();
        } catch (...) {
            // Has to be constructed inside the handler, since the constructor picks up the
            // exception being handled at that moment as its cause.
            KXThrowable throwable("t");
            EXPECT_EQ(throwable.ToWstring(c.indent, false), c.expected);
        }
    }
    // With no exception being handled there is nothing to pick up, and the cause stays null.
    EXPECT_EQ(KXThrowable("outside").Nested(), nullptr);
}

TEST(KXThrowable, CauseChainsIndentTwoBlanksPerLevel)
{
    try {
        try {
            try {
                throw std::runtime_error("root");
            } catch (...) {
                // Both rethrowing steps use code 0 to keep descriptions out of the expected text,
                // which leaves the indents of 0, 2 and 4 blanks to compare.
                throw KXIOException(0, "middle");
            }
        } catch (...) {
            throw KXException(0, "top");
        }
    } catch (const KXException& top) {
        EXPECT_EQ(top.ToWstring(0, false),
            L"Exception: top (0))\n  Exception: middle (0))\n    std::exception: root");
    }
}

TEST(KXThrowable, BacktraceReportStartsAtTheThrowingFunction)
{
    KXIOException exception = Catch<KXIOException>(KorvexExceptionTestThrowIO);
    std::vector<std::wstring> lines = ReportLines(exception.ToWstring(0, true));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"Exception: io failed (5) - Input/output error)\n");
    EXPECT_EQ(lines[1], L" [Backtrace]\n");
    EXPECT_TRUE(IsFrameLine(lines[2], true)) << lines[2];
    // Searching backwards from position 0 can match only there, which makes this a test for the
    // start of the line.
    EXPECT_EQ(lines[2].rfind(L"  1 0x", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(L"KorvexExceptionTestThrowIO"), std::wstring::npos) << lines[2];
    EXPECT_NE(lines[2].find(L"(ExceptionsTest.cpp:"), std::wstring::npos) << lines[2];
    for (size_t i = 2; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(IsFrameLine(lines[i], true) || IsFrameLine(lines[i], false)) << lines[i];
        EXPECT_EQ(std::stoi(lines[i]), static_cast<int>(i - 1)) << "frame lines are numbered from 1 without gaps";
    }
}

TEST(KXThrowable, NestedBacktraceReportsAreIndented)
{
    // The copy still holds its cause although both handlers have ended.
    KXException exception = Catch<KXException>(KorvexExceptionTestThrowWithCause);
    std::wstring report = exception.ToWstring(0, true);
    // The line feed in the pattern ties the match to the start of an indented line. Cutting at
    // inner + 1 then gives that line feed to the outer part, and the inner part begins with its
    // two blanks.
    size_t inner = report.find(L"\n  Exception: io failed (5)");
    ASSERT_NE(inner, std::wstring::npos) << report;
    std::vector<std::wstring> innerLines = ReportLines(report.substr(inner + 1));
    ASSERT_GE(innerLines.size(), 3u);
    // Heading and frame lines move by the same two blanks as the message: one blank becomes three
    // here, and two before the frame number become four.
    EXPECT_EQ(innerLines[1], L"   [Backtrace]\n");
    EXPECT_EQ(innerLines[2].rfind(L"    1 0x", 0), 0u) << innerLines[2];
    EXPECT_NE(innerLines[2].find(L"KorvexExceptionTestThrowIO"), std::wstring::npos) << innerLines[2];

    std::vector<std::wstring> outerLines = ReportLines(report.substr(0, inner + 1));
    ASSERT_GE(outerLines.size(), 3u);
    EXPECT_NE(outerLines[2].find(L"KorvexExceptionTestThrowWithCause"), std::wstring::npos) << outerLines[2];
}

// An exception whose message is worked out while a report is written: an error
// built there has frames of the exception classes' own file below its first frame.
class ReportingException : public KXException {
public:
    ReportingException() : KXException(0, "reporting") {}
    std::wstring FormatMsg() const override
    {
        // Runs while the outer ToWstring is working, so the backtrace taken by this KXError passes
        // through exceptions.cpp again below its first frame.
        innerReport = KXError("inside").ToWstring(0, true);
        return KXException::FormatMsg();
    }
    // Mutable because FormatMsg is const and still has to hand the inner report to the test.
    mutable std::wstring innerReport;
};

TEST(KXThrowable, FramesOfTheExceptionSourceAreSkippedOnlyAtTheTop)
{
    ReportingException exception;
    // Called only for its side effect: formatting the message fills innerReport. The returned text
    // is of no interest.
    exception.ToWstring(0, false);
    std::vector<std::wstring> lines = ReportLines(exception.innerReport);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2].find(L"(exceptions.cpp:"), std::wstring::npos) << lines[2];
    // Stays false if every frame of that source file were dropped instead of just the leading
    // ones, which would lose real callers from a backtrace.
    bool deeperOwnSourceFrame = false;
    for (size_t i = 3; i < lines.size(); ++i)
        deeperOwnSourceFrame = deeperOwnSourceFrame || lines[i].find(L"(exceptions.cpp:") != std::wstring::npos;
    EXPECT_TRUE(deeperOwnSourceFrame) << exception.innerReport;
}

// Each name has 63 letters before its number. Twenty of them as template arguments make 1290
// characters with the numbers, more than the 1024 that the test allows a frame line.
#define KX_LONG_TYPE(n) \
    struct AVeryLongTypeNameThatMakesTheDemangledFunctionNameOverflowALine##n { \
    };
KX_LONG_TYPE(0) KX_LONG_TYPE(1) KX_LONG_TYPE(2) KX_LONG_TYPE(3) KX_LONG_TYPE(4) KX_LONG_TYPE(5) KX_LONG_TYPE(6)
KX_LONG_TYPE(7) KX_LONG_TYPE(8) KX_LONG_TYPE(9) KX_LONG_TYPE(10) KX_LONG_TYPE(11) KX_LONG_TYPE(12) KX_LONG_TYPE(13)
KX_LONG_TYPE(14) KX_LONG_TYPE(15) KX_LONG_TYPE(16) KX_LONG_TYPE(17) KX_LONG_TYPE(18) KX_LONG_TYPE(19)

template <typename... Types>
__attribute__((noinline)) void ThrowFromALongName()
{
    // The template arguments appear in the demangled name of this function, which is what makes
    // its frame line too long.
    throw KXException(1, "long");
}

TEST(KXThrowable, FrameLinesWithHugeNamesAreCutToFit)
{
#define KX_T(n) AVeryLongTypeNameThatMakesTheDemangledFunctionNameOverflowALine##n
    KXException exception = Catch<KXException>(ThrowFromALongName<KX_T(0), KX_T(1), KX_T(2), KX_T(3), KX_T(4), KX_T(5),
        KX_T(6), KX_T(7), KX_T(8), KX_T(9), KX_T(10), KX_T(11), KX_T(12), KX_T(13), KX_T(14), KX_T(15), KX_T(16),
        KX_T(17), KX_T(18), KX_T(19)>);
#undef KX_T
    std::vector<std::wstring> lines = ReportLines(exception.ToWstring(0, true));
    ASSERT_GE(lines.size(), 3u);
    // Shortening must spare both ends of the line: the function's own name at the front and the
    // file position behind the long argument list.
    EXPECT_NE(lines[2].find(L"ThrowFromALongName"), std::wstring::npos) << lines[2];
    EXPECT_NE(lines[2].find(L"(ExceptionsTest.cpp:"), std::wstring::npos) << lines[2];
    for (const std::wstring& line : lines) {
        EXPECT_LT(line.size(), 1024u);
        EXPECT_EQ(line.back(), L'\n');
    }
}

TEST(KXThrowable, RethrowRethrowsTheHandledExceptionOnlyInsideAHandler)
{
    KXException withCause = Catch<KXException>(KorvexExceptionTestThrowWithCause);
    // Catch has left its handler, so nothing is being handled here. Rethrow then simply returns,
    // even though this exception stores a cause.
    EXPECT_NO_THROW(withCause.Rethrow());

    std::runtime_error handled("handled");
    try {
        try {
            throw handled;
        } catch (const std::runtime_error&) {
            withCause.Rethrow();
        }
        FAIL() << "Rethrow returned inside a handler";
    } catch (const KXThrowable&) {
        // The stored cause is a KXIOException and would arrive here, so the two handlers tell
        // which of the two exceptions was thrown.
        FAIL() << "the stored cause was thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "handled");
    }
}

TEST(KXThrowable, CopiesShareTheCauseAndKeepCodeAndBacktrace)
{
    KXException original = Catch<KXException>(KorvexExceptionTestThrowWithCause);
    KXException copy(original);
    // Compares pointers: a copy refers to the same cause object and does not clone it.
    EXPECT_EQ(copy.Nested(), original.Nested());
    EXPECT_EQ(copy.GetErrorCode(), 7);
    // The backtrace remains that of the throw, not of the place where the copy was made.
    EXPECT_EQ(copy.GetBacktrace().Count(), original.GetBacktrace().Count());
    EXPECT_EQ(copy.GetBacktrace().Hash(), original.GetBacktrace().Hash());
    EXPECT_EQ(copy.ToWstring(0, true), original.ToWstring(0, true));
}

TEST(KXThrowable, LogWritesTheTextAndTheReportAtTheCallersPosition)
{
    korvex::test::TempDir module("korvex-module");
    // Log files carry the module's file name in front, which is why the test looks for names that
    // begin with "KorvexTools.apx_".
    CUtils::SetModuleFilePath(CUtils::StringUTF8ToWstring((module / "KorvexTools.apx").string()));
    const std::wstring separator = CUtils::GetPathSeparatorW();
    const std::filesystem::path logs = CUtils::WstringToStringUTF8(
        CUtils::GetProgramDataKorvexPath() + separator + CUtils::GetModuleId(false) + separator + L"Logs");
    // Joins the text of the module's log files. If the folder does not exist, the error code keeps
    // the iterator from throwing and the result is empty, which the quiet case relies on.
    auto logText = [&] {
        std::string text;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(logs, ignored)) {
            if (entry.path().filename().string().rfind("KorvexTools.apx_", 0) == 0)
                text += korvex::test::ReadFile(entry.path());
        }
        return text;
    };
    KXException exception(3, "broken");
    {
        korvex::test::ScopedConfigFile quiet("consoleLog=0\ndebugviewLog=0\nfileLog=0");
        KorvexExceptionTestLog(exception, false);
        EXPECT_EQ(logText(), "");
    }
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide text" : "narrow text");
        std::error_code ignored;
        // Clears what the pass before wrote, so that the wide text can't be found in the narrow
        // pass's entry.
        std::filesystem::remove_all(logs, ignored);
        korvex::test::ScopedConfigFile everything("consoleLog=0\ndebugviewLog=0\nfileLog=2");
        KorvexExceptionTestLog(exception, wide);
        // The report's lines continue the entry: each starts with a tab.
        std::string expected = " [ KorvexExceptionTestLog(KXThrowable const&, bool) ] while saving \xc3\xa9\r\n"
                               "\tException: broken (3) - No such process)\r\n (ExceptionsTest.cpp:"
            + std::to_string(g_logCallLine) + ")\r\n";
        EXPECT_NE(logText().find(expected), std::string::npos) << logText();
    }
    // The module path outlives this test, so it is emptied again and no longer names the temporary
    // folder.
    CUtils::SetModuleFilePath(L"");
}

TEST(KXThrowable, PrintWritesTheFullReportToStandardOutput)
{
    KXIOException exception = Catch<KXIOException>(KorvexExceptionTestThrowIO);
    // Capturing has to start before Print and be read before the comparison, so that only the
    // report is in the text.
    testing::internal::CaptureStdout();
    exception.Print();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, exception.ToString(0, true));
}

} // namespace
