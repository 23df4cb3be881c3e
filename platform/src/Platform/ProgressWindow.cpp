/*
 * Makes progress windows through the current provider if it implements ProgressWindowProvider, and
 * otherwise falls back to a headless window that writes its title, labels and positions to the
 * report and answers 0 to every change.
 */
#include "Platform/ProgressWindow.h"

#include "Platform/UserInterface.h"
#include "Platform/WideText.h"

namespace Platform {

namespace {

// "12.5%" for 125 tenths.
std::string TenthsAsPercent(int tenths)
{
    // Integer arithmetic keeps one decimal: 5 gives "0.5%" and 1000 gives "100.0%".
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

} // namespace

ProgressWindow::~ProgressWindow() = default;

ProgressWindowProvider::~ProgressWindowProvider() = default;

// Only the title is kept, to name the window in later reports; the owner is not used.
HeadlessProgressWindow::HeadlessProgressWindow(const ProgressWindowRequest& request) : m_title(request.title)
{
    Report("Platform::HeadlessProgressWindow", "Progress window \"" + ToUtf8(m_title) + "\": " + ToUtf8(request.label));
}

int HeadlessProgressWindow::SetLabel(const std::wstring& text)
{
    Report("Platform::HeadlessProgressWindow::SetLabel", "Progress window \"" + ToUtf8(m_title) + "\": " + ToUtf8(text));
    return 0;
}

int HeadlessProgressWindow::Show()
{
    return 0;
}

int HeadlessProgressWindow::SetPosition(int tenths)
{
    Report("Platform::HeadlessProgressWindow::SetPosition",
        "Progress window \"" + ToUtf8(m_title) + "\" at " + TenthsAsPercent(tenths));
    return 0;
}

int HeadlessProgressWindow::EnableOwner(bool)
{
    return 0;
}

int HeadlessProgressWindow::Close()
{
    return 0;
}

std::unique_ptr<ProgressWindow> CreateProgressWindow(const ProgressWindowRequest& request)
{
    std::shared_ptr<UserInterface> provider = CurrentUserInterface();
    // The cast gives null for a missing provider as well as for one without progress windows.
    if (auto* windows = dynamic_cast<ProgressWindowProvider*>(provider.get()))
        return windows->CreateProgressWindow(request);
    return std::make_unique<HeadlessProgressWindow>(request);
}

} // namespace Platform
