#pragma once
// The add-on's own progress window, over the platform's progress window
// (Platform/ProgressWindow.h): the commands of CProgressWindowBase run here, on
// the main thread.
//  - show: makes the window (hidden) and disables its owner, the host main window;
//  - new phase: the label shows the phase text;
//  - value changed: makes the window when there is none, shows it and moves the
//    bar, in tenths of a percent, when the position changed;
//  - hide: enables the owner again and closes the window.
// The window's title is the given title, " - " and the localised "processing"
// text; its label starts with the localised "download in progress" text. A
// window that cannot be made is reported in a box ("Cannot create progress
// window") once: the commands up to the next show or hide find no window and
// do nothing, rather than ask for the box again at every value. Each command leaves
// the platform window's status of its last change as the result (0 without a
// window).
#include <memory>
#include <string>

#include "Addon/CProgressWindowBase.h"
#include "Library/DLLExport.h"

namespace Platform {
class ProgressWindow;
}

class DLLExport NativeProgressWindow : public CProgressWindowBase {
public:
    NativeProgressWindow(ProgressWindowHandler& handler, void* parentWindow, const std::wstring& title);
    // The window handles its own commands.
    NativeProgressWindow(void* parentWindow, const std::wstring& title);
    ~NativeProgressWindow() override;

    // Always true: the command ran.
    bool HandleProgressWindowCommand(CProgressWindowBase& window, Command command) override;

protected:
    // Makes the hidden window over the parent; false (after the box) when it
    // cannot be made.
    bool CreateProgressWindow(void* parentWindow);
    // Closes the window; the next position is shown whatever it is.
    int HideInternal();
    // The label shows the caption.
    int SetCaptionInternal();
    // Moves the bar to the current percentage when it moved; the next value
    // change may then be sent.
    int SetValueInternal();

private:
    int RunCommand(Command command);
    int ShowPhase();
    int ShowValue();
    int Close();

    std::wstring m_title;
    // The position the bar was last moved to; -1 when it shows nothing yet.
    int m_lastPosition = -1;
    std::unique_ptr<Platform::ProgressWindow> m_window;
    // The window could not be made since the last show or hide.
    bool m_creationFailed = false;
};
