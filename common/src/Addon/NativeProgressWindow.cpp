/*
 * Carries out progress commands on a platform window that exists only while it is needed.
 * HandleProgressWindowCommand passes each command to RunCommand and stores the status as the
 * result. Show or a value change makes the window, and hide destroys it. The methods share three
 * pieces of state: the window itself, the failure mark that holds back further attempts to make
 * it, and the last bar position, which spares needless moves.
 */
#include "Addon/NativeProgressWindow.h"

#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "Platform/ProgressWindow.h"

namespace {

// The status of two changes made in a row: the first failure, else 0.
int FirstFailure(int first, int second)
{
    return first != 0 ? first : second;
}

} // namespace

NativeProgressWindow::NativeProgressWindow(ProgressWindowHandler& handler, void* parentWindow,
    const std::wstring& title)
    : CProgressWindowBase(parentWindow, &handler), m_title(title)
{
}

NativeProgressWindow::NativeProgressWindow(void* parentWindow, const std::wstring& title)
    : CProgressWindowBase(parentWindow, nullptr), m_title(title)
{
}

// Defined here because unique_ptr needs the complete Platform::ProgressWindow to delete it, and
// the header only declares that class.
NativeProgressWindow::~NativeProgressWindow() = default;

bool NativeProgressWindow::HandleProgressWindowCommand(CProgressWindowBase&, Command command)
{
    SetResult(RunCommand(command));
    return true;
}

int NativeProgressWindow::RunCommand(Command command)
{
    switch (command) {
    case EShow:
        // A new show forgets an earlier failure, so the window is tried once more.
        m_creationFailed = false;
        if (!m_window)
            CreateProgressWindow(ParentWindow());
        CUtils::BringApplicationToForeground(ParentWindow());
        // Only a window that exists enables its owner again when it closes.
        return m_window ? m_window->EnableOwner(false) : 0;
    case ENewPhase:
        return m_window ? m_window->SetLabel(PhaseText()) : 0;
    case EValueChanged:
        return ShowValue();
    case EHide:
        return Close();
    }
    return 0;
}

int NativeProgressWindow::ShowValue()
{
    if (!m_window && !m_creationFailed && CreateProgressWindow(ParentWindow()))
        CUtils::BringApplicationToForeground(ParentWindow());
    const int shown = m_window ? m_window->Show() : 0;
    // The bar is updated even when showing failed, because SetValueInternal must also clear the
    // busy mark.
    return FirstFailure(shown, SetValueInternal());
}

int NativeProgressWindow::Close()
{
    m_creationFailed = false;
    if (!m_window)
        return 0;
    // Both calls need the window, so they come before the reset.
    const int enabled = m_window->EnableOwner(true);
    const int closed = HideInternal();
    m_window.reset();
    return FirstFailure(enabled, closed);
}

bool NativeProgressWindow::CreateProgressWindow(void* parentWindow)
{
    KX_LOG_AS(false, "NativeProgressWindow::CreateProgressWindow", "CreateCProgressWindowBase\n");
    std::wstring title = m_title;
    // A title "Export" gives "Export - " and the localised text; an empty title gives the text
    // alone.
    if (!title.empty())
        title += L" - ";
    title += LocalizationManager::GetW(LocalizedStringCode::STR_PROCESSING_IN_PROGRESS_LONG);
    const Platform::ProgressWindowRequest request{
        parentWindow, title, LocalizationManager::GetW(LocalizedStringCode::STR_DOWNLOAD_IN_PROGRESS)};
    m_window = Platform::CreateProgressWindow(request);
    m_creationFailed = !m_window;
    if (m_window)
        return true;
    CUtils::ShowMessageBox(nullptr, L"Error", L"Cannot create progress window", 0);
    return false;
}

int NativeProgressWindow::HideInternal()
{
    const int status = m_window ? m_window->Close() : 0;
    KX_LOG_AS(false, "WndProcProgress", "CProgressWindowBase WM_CLOSE received\n");
    // No percentage from 0 up gives -1, so the next window's bar is moved even for position 0.
    m_lastPosition = -1;
    return status;
}

int NativeProgressWindow::SetCaptionInternal()
{
    return m_window ? m_window->SetLabel(Caption()) : 0;
}

int NativeProgressWindow::SetValueInternal()
{
    // The fraction is cut off: 42.31 and 42.38 percent both give 423, and the second does not move
    // the bar.
    const int position = static_cast<int>(GetCurrentProgressPercentage() * 10);
    int status = 0;
    if (m_window && position != m_lastPosition) {
        status = m_window->SetPosition(position);
        m_lastPosition = position;
    }
    // Cleared also without a window or a move; otherwise the next value change would be held back.
    ClearBusy();
    return status;
}
