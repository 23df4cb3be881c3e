/*
 * Builds exceptions that remember where they were made and which exception was being handled at
 * that moment, and turns them into text. ToWstring writes the message line, then the backtrace if
 * wanted, then the cause. For a cause that is itself a KXThrowable, CauseReport calls ToWstring
 * again one level deeper, so a chain reads from the newest exception to the oldest. ToString,
 * Print and LogAt build on that report; the log version leaves the backtraces out and passes the
 * caller's position to the logger instead.
 */
#include "Diagnostics/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale.h>

#include "Config/KXLogger.h"
#include "Library/utils.h"

namespace {

// The code is unsigned because the table's values lie above the range of a 32-bit int and would
// not be accepted in the braces as one.
struct HostErrorText {
    uint32_t code;
    const wchar_t* text;
};

// The host application's programming-interface error codes and their English texts.
constexpr HostErrorText kHostErrorTexts[] = {
    {0x81060001, L"General error code."},
    {0x81060002, L"Insufficient memory."},
    {0x81060003, L"The operation has been canceled by the user, in case of a long process."},
    {0x81060065, L"The passed identifier is not a valid one, or valid, but not proper for the given operation."},
    {0x81060066, L"The passed index is out of range."},
    {0x81060067, L"The passed name is not proper or not found in the existing list."},
    {0x81060068, L"The passed parameters are inconsistent."},
    {0x81060069, L"The passed polygon cannot be interpreted."},
    {0x8106006A, L"The command cannot be executed on the current database."},
    {0x8106006B, L"The command cannot be executed while the current window is active."},
    {0x8106006C, L"The key code cannot be found in the listing database."},
    {0x8106006D, L"The passed platform sign is not valid. See ACAPI_ModulData_Store."},
    {0x8106006E, L"The plane equation is incorrect."},
    {0x8106006F, L"The passed user ID (TeamWork client) is not valid."},
    {0x81060070, L"The passed autotext value is not valid. See APIAny_SetAnAutoTextID."},
    {0x81060071, L"The function cannot be applied to the passed element type. See ACAPI_Element_Trim_Elements."},
    {0x81060072, L"The passed polygon or polyline is irregular. See API_RegularizedPoly."},
    {0x810600C9, L"There is no 3D information assigned to the passed element."},
    {0x810600CA, L"No more database items can be returned."},
    {0x810600CB, L"There is no open project. The operation cannot be executed without an open project."},
    {0x810600CC, L"No library was loaded. The operation cannot be executed without a loaded library. Can be returned by ACAPI_LibPart_Create."},
    {0x810600CD, L"The requested LibPart section is not found."},
    {0x810600CE, L"No selection. The operation cannot be executed without any element selected."},
    {0x810600CF, L"The referenced element is not editable."},
    {0x810600D0, L"The specified first library part unique ID does not refer to a subtype of the second unique ID. See APIAny_CheckLibPartSubtypeOfID."},
    {0x810600D1, L"The main GUID parts of the specified two library part unique IDs are not equal. See APIAny_CompareLibPartUnIdsID."},
    {0x810600D2, L"The main GUID parts of the specified two library part unique IDs are equal but their revision IDs differ. See APIAny_CompareLibPartUnIdsID."},
    {0x810600D3, L"There is no open project, or not in Teamwork mode."},
    {0x810600DC, L"Attempt to get user data assigned to an element, but there isn't any."},
    {0x810600DD, L"The user data cannot be assigned to the element, since there is no free storage block avaliable."},
    {0x810600DE, L"The link already exists."},
    {0x810600DF, L"The link doesn't exist."},
    {0x810600E0, L"The window to be opened already exists."},
    {0x810600E1, L"The referenced window does not exist."},
    {0x810600E2, L"No undoable entry has got into the opened undo operation."},
    {0x8106012D, L"The attribute already exists."},
    {0x8106012E, L"Reference to a deleted, purged or non-existent database item."},
    {0x8106012F, L"The referenced layer is locked."},
    {0x81060130, L"The referenced layer is hidden."},
    {0x81060131, L"The passed floor index is out of range."},
    {0x81060132, L"The database item is not in the user's workspace."},
    {0x81060191, L"The referenced add-on is not installed. For more details see the Communication Manager."},
    {0x81060192, L"The target add-on is the caller add-on. For more details see the Communication Manager."},
    {0x81060193, L"The referenced command is not supported by the target add-on. For more details see the Communication Manager."},
    {0x81060194, L"The requested command version is newer than the version of the command that the target add-on can support. For more details see the Communication Manager."},
    {0x81060195, L"No custom data section is saved into the project file identified by the add-on's unique ID. See ACAPI_ModulData_Get and ACAPI_ModulData_GetInfo."},
    {0x810601F5, L"Two or more paragraphs are overlapped. The end offset of one is greater than the beginner offset of the next one."},
    {0x810601F6, L"Number of paragraphs - the size of paragraphs handle - is zero."},
    {0x810601F7, L"Paragraph end offset is run over the content length."},
    {0x810601F8, L"The content string contains line end character (CR) at invalid position (inside the paragraph range)."},
    {0x810601FE, L"Two or more runs are overlapped. The end offset of one is greater than the beginner offset of the next one."},
    {0x810601FF, L"Number of runs - the size of run pointer - is zero."},
    {0x81060200, L"Run end offset is run over the content length."},
    {0x81060201, L"The beginner offset of one is greater than the end offset of the previous one."},
    {0x81060202, L"Attempted to overwrite a protected text run (not used yet)."},
    {0x81060208, L"The EOL array is not a monotonous ascendant sequence."},
    {0x81060212, L"The tabulator array is not a monotonous ascendant sequence."},
    {0x81060259, L"Error during parsing the sql query. Can be returned by APIAny_ExecuteSQLQueryID."},
    {0x8106025A, L"Error during executing the sql query. Can be returned by APIAny_ExecuteSQLQueryID."},
    {0x8106025B, L"Any error during the sql query execution. Can be returned by APIAny_ExecuteSQLQueryID."},
    {0x81060385, L"The command needs initialization by an other API call."},
    {0x81060386, L"The API function is not reentrant. Nesting occurred."},
    {0x81060387, L"The command is not supported by the server application. It is not environment dependent. The server application cannot execute the command generally."},
    {0x81060388, L"The passed identifier is not subject to the operation."},
    {0x81060389, L"The command cannot be executed with the passed parameters."},
    {0x8106038A, L"The specified location is read-only. Can be returned by ACAPI_LibPart_Create."},
    {0x8106038B, L"The invoked Teamwork service has failed."},
    {0x8106038C, L"The invoked undoable command threw an exception. Can be returned by ACAPI_CallUndoableCommand."},
    {0x810603E9, L"The function is not implemented yet."},
    {0x810603EA, L"The originating library part file is missing. The document name is still filled."},
};

// Callers hold the code as an int, so it is cast back before the comparison: -2130313215 matches
// 0x81060001. The result points to a literal and needs no release; null means the code is not in
// the table.
const wchar_t* HostErrorDescription(int code)
{
    for (const HostErrorText& entry : kHostErrorTexts) {
        if (entry.code == static_cast<uint32_t>(code))
            return entry.text;
    }
    return nullptr;
}

// The system's text for an error number, in English whatever the process locale.
std::string SystemErrorText(int code)
{
    // Made once, on the first call, and kept for the rest of the process.
    static locale_t english = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // The text is copied into a string at once, since a later call may overwrite the buffer of
    // strerror_l. Without a locale the result is empty, which GetError reports as "Unknown".
    const char* text = english != static_cast<locale_t>(0) ? strerror_l(code, english) : nullptr;
    return text != nullptr ? std::string(text) : std::string();
}

// A negative count gives no blanks; converted to size_t unchecked, it would ask for an enormous
// string.
std::wstring Blanks(int count)
{
    return std::wstring(count > 0 ? static_cast<size_t>(count) : 0, L' ');
}

// Frame lines of a report. The Windows-style address is 16 upper-case hex digits.
// A resolved line is formatted into 1,024 characters; the function and file names
// are cut so that it always fits.
std::wstring UnresolvedFrameLine(int number, const void* address)
{
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L" %2d 0x%016llX\n", number,
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return buffer;
}

std::wstring ResolvedFrameLine(int number, const void* address, const std::wstring& function, const std::wstring& file, int line)
{
    constexpr int BufferSize = 1024;
    constexpr int MaxFileName = 255;
    constexpr int FixedPart = 48; // blanks, number, address, brackets, colon and line number take fewer
    wchar_t buffer[BufferSize];
    // The file name is measured first and the function gets what remains: at least 1024 - 1 - 48 -
    // 255 = 720 characters, or 963 beside a 12-character file name. The 1 is for the terminator.
    int fileLength = static_cast<int>(std::min<size_t>(file.size(), MaxFileName));
    int functionLength = static_cast<int>(std::min<size_t>(function.size(), BufferSize - 1 - FixedPart - fileLength));
    // The lengths are passed as precisions because swprintf does not shorten a line that is too
    // long, as snprintf would, but fails.
    std::swprintf(buffer, BufferSize, L" %2d 0x%016llX %.*ls (%.*ls:%d)\n", number,
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)), functionLength, function.c_str(), fileLength,
        file.c_str(), line);
    return buffer;
}

// The source file of the exception classes themselves: its frames at the top of a
// backtrace are the construction of the exception, not where it was thrown.
constexpr const wchar_t* kOwnSourceFile = L"exceptions.cpp";

// Lines are numbered by what is written, not by frame index, so skipped frames leave no gap at the
// start.
std::wstring BacktraceReport(const DebugUtils::Backtrace& backtrace, const std::wstring& padding)
{
    std::wstring report = padding + L" [Backtrace]\n";
    int written = 0;
    for (int i = 0; i < backtrace.Count(); ++i) {
        void* address = nullptr;
        std::wstring file;
        std::wstring function;
        int line = -1;
        bool ownCode = false;
        bool resolved = DebugUtils::BacktraceDecorator::GetDecoratedFrame(backtrace, i, address, file, function, line, ownCode);
        // Only frames ahead of the first written line are skipped. With two frames from
        // exceptions.cpp followed by one from main.cpp, the last becomes number 1; a frame of this
        // source file further down is kept, and an unresolved frame ends the skipping.
        if (resolved && written == 0 && file == kOwnSourceFile)
            continue;
        ++written;
        report += padding;
        report += resolved ? ResolvedFrameLine(written, address, function, file, line) : UnresolvedFrameLine(written, address);
    }
    return report;
}

// The type behind an exception_ptr can only be found by throwing it again and catching it. The
// KXThrowable handler stands first so that such a cause gives its full report, with its own
// causes; the other handlers add a single line without a line end and finish the chain.
std::wstring CauseReport(const std::exception_ptr& cause, int indent, bool withBacktrace)
{
    // Two blanks deeper than the exception it belongs to, the same depth that ToWstring gives a
    // nested KXThrowable at indent + 1.
    std::wstring padding = Blanks(indent * 2 + 2);
    try {
        std::rethrow_exception(cause);
    } catch (const KXThrowable& throwable) {
        return throwable.ToWstring(indent + 1, withBacktrace);
    } catch (const std::exception& exception) {
        return padding + L"std::exception: " + CUtils::StringUTF8ToWstring(exception.what());
    } catch (const char* text) {
        // A thrown null pointer is a legal cause, but no string may be built from it.
        return padding + CUtils::StringUTF8ToWstring(text != nullptr ? text : "");
    } catch (const wchar_t* text) {
        return padding + (text != nullptr ? text : L"");
    } catch (...) {
        return padding + L"generic exception";
    }
}

} // namespace

// The constructors are kept out of line (never inlined into each other) because
// the backtrace skips a fixed number of frames: the capture, KXThrowable's
// constructor and the derived one.
[[gnu::noinline]] KXThrowable::KXThrowable(const char* message)
    : m_message(message != nullptr ? message : ""), m_nested(std::current_exception()), m_backtrace(3)
{
}

// Made inside a catch block, the object takes the exception being handled as its cause and keeps
// it alive; elsewhere current_exception is null and there is no cause.
[[gnu::noinline]] KXThrowable::KXThrowable(const std::string& message)
    : m_message(message), m_nested(std::current_exception()), m_backtrace(3)
{
}

// A copy takes over message, cause and backtrace and captures nothing new, so it still tells where
// the original was made.
KXThrowable::KXThrowable(const KXThrowable& other) = default;
KXThrowable::~KXThrowable() = default;

const char* KXThrowable::what() const noexcept
{
    return m_message.c_str();
}

std::wstring KXThrowable::FormatMsg() const
{
    return CUtils::StringUTF8ToWstring(what());
}

// Without backtraces, a KXError "b" made while a KXError "a" was handled reads "Exception: b)"
// and, on the next line indented by two blanks, "Exception: a)".
std::wstring KXThrowable::ToWstring(int indent, bool withBacktrace) const
{
    std::wstring padding = Blanks(indent * 2);
    // The closing parenthesis has no opening one: the report has always looked so.
    std::wstring report = padding + L"Exception: " + FormatMsg() + L")\n";
    if (withBacktrace)
        report += BacktraceReport(m_backtrace, padding);
    if (m_nested)
        report += CauseReport(m_nested, indent, withBacktrace);
    return report;
}

std::string KXThrowable::ToString(int indent, bool withBacktrace) const
{
    return CUtils::WstringToStringUTF8(ToWstring(indent, withBacktrace));
}

void KXThrowable::Print() const
{
    std::string report = ToString(0, true);
    // Written by length and not as a format string, so percent signs in a message stay as they
    // are.
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
}

void KXThrowable::Log(const std::string& text, bool isError) const
{
    // Asked first, because capturing the stack and building the report would be wasted work when
    // the log is off.
    if (!CKXLogger::IsLogEnabled(isError))
        return;
    // Frame 0 is the capture, frame 1 this function: the caller follows.
    LogAt(DebugUtils::Backtrace(2), CUtils::StringUTF8ToWstring(text), isError);
}

// The steps are repeated here and not reached through the other overload: a call between the two
// would add a frame, and skipping 2 would then name that overload as the caller.
void KXThrowable::Log(const std::wstring& text, bool isError) const
{
    if (!CKXLogger::IsLogEnabled(isError))
        return;
    LogAt(DebugUtils::Backtrace(2), text, isError);
}

// Takes a backtrace captured earlier, so its own frame is not in it and frame 0 is the code that
// called Log.
void KXThrowable::LogAt(const DebugUtils::Backtrace& caller, const std::wstring& text, bool isError) const
{
    void* address = nullptr;
    std::wstring file;
    std::wstring function;
    int line = -1;
    bool ownCode = false;
    DebugUtils::BacktraceDecorator::GetDecoratedFrame(caller, 0, address, file, function, line, ownCode);
    // The false is handed down to the causes too, so none of them prints a backtrace.
    std::wstring report = ToWstring(0, false);
    CKXLogger::Log(isError, file, line, function, TFormatPackage("{0}\n{1}", text, report));
}

void KXThrowable::Rethrow() const
{
    // A bare throw with no exception being handled would end the program through std::terminate.
    // What is thrown on is the exception being handled, which need not be this object.
    if (std::current_exception())
        throw;
}

[[gnu::noinline]] KXError::KXError(const char* message) : KXThrowable(message)
{
}

KXError::KXError(const KXError& other) = default;
KXError::~KXError() = default;

// Code 0 stands for no code: GetError then returns no description.
[[gnu::noinline]] KXException::KXException(const std::string& message) : KXThrowable(message), m_code(0)
{
}

// The message is kept as UTF-8, the encoding FormatMsg converts from.
[[gnu::noinline]] KXException::KXException(const std::wstring& message)
    : KXThrowable(CUtils::WstringToStringUTF8(message)), m_code(0)
{
}

[[gnu::noinline]] KXException::KXException(int code, const char* message) : KXThrowable(message), m_code(code)
{
}

KXException::KXException(const KXException& other) = default;
KXException::~KXException() = default;

// The code is written even when it is 0: "Load failed" becomes "Load failed (0)", while code 2 on
// Linux gives "Load failed (2) - No such file or directory".
std::wstring KXException::FormatMsg() const
{
    std::wstring text = KXThrowable::FormatMsg() + L" (" + std::to_wstring(m_code) + L")";
    std::wstring description = GetError();
    if (!description.empty())
        text += L" - " + description;
    return text;
}

std::wstring KXException::GetError() const
{
    if (m_code == 0)
        return std::wstring();
    // The host's table goes first; only codes it does not hold are looked up as system error
    // numbers.
    if (const wchar_t* text = HostErrorDescription(m_code))
        return text;
    // On this platform the system's messages for error numbers are the C runtime's.
    std::string text = SystemErrorText(m_code);
    return text.empty() ? std::wstring(L"Unknown") : CUtils::StringUTF8ToWstring(text);
}

// This class adds a constructor level beyond the three frames that the capture skips. Its frame is
// left out of the report by the source file test in BacktraceReport, provided it can be resolved.
[[gnu::noinline]] KXIOException::KXIOException(int code, const char* message) : KXException(code, message)
{
}

// Has no error number to give, so the report shows the message with code 0 and no description.
[[gnu::noinline]] KXIOException::KXIOException(const char* message) : KXException(0, message)
{
}

KXIOException::KXIOException(const KXIOException& other) = default;
KXIOException::~KXIOException() = default;
