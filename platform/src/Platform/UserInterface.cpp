#include "Platform/UserInterface.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "Platform/WideText.h"

namespace Platform {

namespace {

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
    Report(function, ToUtf8(what + L" \"" + caption + L"\": " + text));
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
    if (!provider)
        provider = std::make_shared<HeadlessUserInterface>();
    return provider;
}

std::shared_ptr<UserInterface> SetUserInterface(std::shared_ptr<UserInterface> provider)
{
    if (!provider)
        provider = std::make_shared<HeadlessUserInterface>();
    std::lock_guard<std::mutex> lock(ProviderMutex());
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
    return g_reportLog.compare_exchange_strong(expected, log);
}

void ClearReportLog(ReportLog log)
{
    ReportLog expected = log;
    g_reportLog.compare_exchange_strong(expected, nullptr);
}

void Report(const char* function, const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    const ReportLog log = g_reportLog.load();
    if (log == nullptr || t_reporting)
        return;
    t_reporting = true;
    log(function, line);
    t_reporting = false;
}

} // namespace Platform
