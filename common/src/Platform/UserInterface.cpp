/*
 * Keeps the one user-interface provider of the process and supplies a headless default.
 * CurrentUserInterface and SetUserInterface share the stored pointer under one mutex. The headless
 * methods hand their request to Report, which writes to standard error and the log, and then
 * answer at once as a cancelled dialog.
 */
#include "Platform/UserInterface.h"

#include <cstdio>
#include <mutex>

#include "Config/KXLogger.h"
#include "Text/TextConversions.h"

namespace Platform {

namespace {

std::mutex& ProviderMutex()
{
    // Built on first use, so a call made during static initialisation finds it ready.
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UserInterface>& InstalledProvider()
{
    static std::shared_ptr<UserInterface> provider;
    return provider;
}

// A box shown while the logger itself is writing (for example about a failed
// log write) must not log again.
thread_local bool t_reporting = false;

void Report(const char* function, const std::wstring& what, const std::wstring& caption, const std::wstring& text)
{
    const std::string line = CTextConversions::WstringToStringUTF8(what + L" \"" + caption + L"\": " + text);
    std::fprintf(stderr, "%s\n", line.c_str());
    // A nested call still writes its line to standard error and skips only the log. The flag is
    // per thread, so boxes on other threads are logged meanwhile.
    if (t_reporting)
        return;
    t_reporting = true;
    KX_LOG_AS(false, function, "{0}", line);
    t_reporting = false;
}

} // namespace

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
    Report("Platform::HeadlessUserInterface::ShowMessage", L"Message box", request.caption, request.text);
    return CancelledAnswer(request.buttons);
}

std::optional<std::wstring> HeadlessUserInterface::ShowSaveDialog(const SaveDialogRequest& request)
{
    Report("Platform::HeadlessUserInterface::ShowSaveDialog", L"Save dialog", L"", request.proposedName);
    return std::nullopt;
}

std::optional<std::wstring> HeadlessUserInterface::PickFolder(const FolderPickerRequest& request)
{
    Report("Platform::HeadlessUserInterface::PickFolder", L"Folder picker", request.title, request.initialFolder);
    return std::nullopt;
}

std::shared_ptr<UserInterface> CurrentUserInterface()
{
    // The lock spans both test and creation, so two first callers get the same provider.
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
    // Null when nothing was installed or asked for yet; handing that null back later restores the
    // headless provider.
    std::shared_ptr<UserInterface> previous = InstalledProvider();
    InstalledProvider() = std::move(provider);
    return previous;
}

} // namespace Platform
