#pragma once
// The progress window: a title, a label and a bar that shows tenths of a percent
// (0 to 1000), over an owner window that takes no input while the progress
// window disables it. It is made by the installed user-interface provider when
// that provider can make one (the host stand-in's and the tests' scripted one
// records it); otherwise it is headless: it reports its title, labels and
// positions (standard error and the report log) and every change succeeds.
//
// A window is changed on the main thread only, as every window is.
#include <memory>
#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

struct ProgressWindowRequest {
    void* owner = nullptr; // the owner window; null for none
    std::wstring title;
    std::wstring label;
};

// One progress window, made hidden. Each change answers a status: 0 when it was
// made, another value when the window refused it.
class KXPlatformExport ProgressWindow {
public:
    virtual ~ProgressWindow();

    virtual int SetLabel(const std::wstring& text) = 0;
    virtual int Show() = 0;
    // Tenths of a percent, 0 to 1000.
    virtual int SetPosition(int tenths) = 0;
    // Enables or disables the owner window.
    virtual int EnableOwner(bool enabled) = 0;
    // Closes the window for good.
    virtual int Close() = 0;
};

// Implemented by user-interface providers that can make progress windows.
class KXPlatformExport ProgressWindowProvider {
public:
    virtual ~ProgressWindowProvider();
    // A hidden window; null when it cannot be made.
    virtual std::unique_ptr<ProgressWindow> CreateProgressWindow(const ProgressWindowRequest& request) = 0;
};

// The headless window: reports what it would show, succeeds in everything.
class KXPlatformExport HeadlessProgressWindow : public ProgressWindow {
public:
    explicit HeadlessProgressWindow(const ProgressWindowRequest& request);

    int SetLabel(const std::wstring& text) override;
    int Show() override;
    int SetPosition(int tenths) override;
    int EnableOwner(bool enabled) override;
    int Close() override;

private:
    std::wstring m_title;
};

// Makes a progress window through the current user-interface provider, or a
// headless one when the provider makes none of its own.
KXPlatformExport std::unique_ptr<ProgressWindow> CreateProgressWindow(const ProgressWindowRequest& request);

} // namespace Platform
