/*
 * Holds the process-wide provider and report log, and supplies the headless provider used when no
 * other is installed. A headless dialog passes through ReportShown to ReportDialog, which applies
 * the line budget and cuts the text, and then to Report, which writes to standard error and the
 * log. A mutex guards the provider, the log is an atomic pointer, and the flag against nested
 * reports is kept per thread.
 */
#include "Platform/UserInterface.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "Platform/LogLineBudget.h"
#include "Platform/WideText.h"

namespace Platform {

namespace {

// A function-local static is built on first use, so static constructors in other files can already
// ask for the provider.
std::mutex& ProviderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UserInterface>& InstalledProvider()
{
    // Never destroyed: a box shown from a static destructor still finds a provider.
    static auto* provider = new std::shared_ptr<UserInterface>();
    return *provider;
}

std::atomic<ReportLog> g_reportLog{nullptr};

// A box shown while the report log itself is writing (for example about a failed
// log write) must not report again.
thread_local bool t_reporting = false;

void ReportShown(const char* function, const std::wstring& what, const std::wstring& caption, const std::wstring& text)
{
    ReportDialog(function, ToUtf8(what + L" \"" + caption + L"\": " + text));
}

// Never destroyed: a dialog may be shown while the process exits.
LogLineBudget& DialogLines()
{
    static auto* budget = new LogLineBudget(DialogLinesPerMinute, std::chrono::minutes(1));
    return *budget;
}

// In UTF-8 the bytes that continue a character have the form 10xxxxxx. For the bytes C3 A9 of one
// character, C3 masks to C0 and starts it, while A9 masks to 80 and does not.
bool StartsCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

std::size_t CharacterCount(const std::string& line)
{
    std::size_t count = 0;
    for (const char byte : line)
        count += StartsCharacter(byte) ? 1 : 0;
    return count;
}

// Where the character after the first `count` begins (never inside a character).
std::size_t OffsetAfter(const std::string& line, std::size_t count)
{
    std::size_t offset = 0;
    // The count goes up only at bytes that start a character. In a line of one-, two- and one-byte
    // characters with count 2, the starts are at 0, 1 and 3, and the loop stops at 3. A line with
    // no more than count characters gives its full size.
    for (std::size_t seen = 0; offset < line.size(); ++offset)
        if (StartsCharacter(line[offset]) && seen++ == count)
            break;
    return offset;
}

} // namespace

UserInterface::~UserInterface() = default;

DialogAnswer CancelledAnswer(DialogButtons buttons)
{
    switch (buttons) {
    case DialogButtons::OkCancel:
        return DialogAnswer::Cancel;
    case DialogButtons::YesNo:
        return DialogAnswer::No;
    case DialogButtons::Ok:
        break;
    }
    return DialogAnswer::Ok;
}

DialogAnswer HeadlessUserInterface::ShowMessage(const MessageBoxRequest& request)
{
    ReportShown("Platform::HeadlessUserInterface::ShowMessage", L"Message box", request.caption, request.text);
    return CancelledAnswer(request.buttons);
}

std::optional<std::wstring> HeadlessUserInterface::ShowSaveDialog(const SaveDialogRequest& request)
{
    ReportShown("Platform::HeadlessUserInterface::ShowSaveDialog", L"Save dialog", L"", request.proposedName);
    return std::nullopt;
}

std::optional<std::wstring> HeadlessUserInterface::PickFolder(const FolderPickerRequest& request)
{
    ReportShown("Platform::HeadlessUserInterface::PickFolder", L"Folder picker", request.title, request.initialFolder);
    return std::nullopt;
}

std::shared_ptr<UserInterface> CurrentUserInterface()
{
    std::lock_guard<std::mutex> lock(ProviderMutex());
    std::shared_ptr<UserInterface>& provider = InstalledProvider();
    // Created on first request and then kept, so later callers share the same headless provider.
    if (!provider)
        provider = std::make_shared<HeadlessUserInterface>();
    return provider;
}

std::shared_ptr<UserInterface> SetUserInterface(std::shared_ptr<UserInterface> provider)
{
    if (!provider)
        provider = std::make_shared<HeadlessUserInterface>();
    std::lock_guard<std::mutex> lock(ProviderMutex());
    // Null when no provider was installed or asked for yet; passing that null back later installs
    // a headless one. Returning the old pointer also keeps its destructor from running under the
    // lock.
    std::shared_ptr<UserInterface> previous = InstalledProvider();
    InstalledProvider() = std::move(provider);
    return previous;
}

void SetReportLog(ReportLog log)
{
    g_reportLog.store(log);
}

bool SetReportLogIfUnset(ReportLog log)
{
    ReportLog expected = nullptr;
    // Check and store are one atomic step, so of several libraries calling at once on an empty
    // slot only one gets true.
    return g_reportLog.compare_exchange_strong(expected, log);
}

void ClearReportLog(ReportLog log)
{
    ReportLog expected = log;
    // Does nothing when another log has been installed since, so a library that goes away does not
    // remove its successor's log.
    g_reportLog.compare_exchange_strong(expected, nullptr);
}

void Report(const char* function, const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    // Loaded once, so the pointer tested for null is the one called, even if another thread clears
    // the log in between.
    const ReportLog log = g_reportLog.load();
    if (log == nullptr || t_reporting)
        return;
    // If the log function itself leads to Report on this thread, that inner call sees the flag and
    // stops after standard error instead of recursing.
    t_reporting = true;
    log(function, line);
    t_reporting = false;
}

void ReportDialog(const char* function, const std::string& line)
{
    long long leftOut = 0;
    if (!DialogLines().Take(LogLineBudget::Clock::now(), leftOut))
        return;
    // Goes straight to Report and so takes nothing from the budget itself.
    if (leftOut > 0)
        Report(function, std::to_string(leftOut) + " dialog lines before this one left out");
    Report(function, CutLine(line, MaxDialogLineLength));
}

std::string CutLine(const std::string& line, std::size_t length)
{
    const std::size_t characters = CharacterCount(line);
    if (characters <= length)
        return line;
    // The limit counts characters and not bytes, and the suffix comes on top of it: a line of 250
    // characters cut to 200 keeps its first 200 and ends in "... (250 characters)".
    return line.substr(0, OffsetAfter(line, length)) + "... (" + std::to_string(characters) + " characters)";
}

} // namespace Platform
