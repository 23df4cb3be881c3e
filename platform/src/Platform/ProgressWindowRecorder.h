#pragma once
// Progress windows that record what they went through instead of showing it: the
// scripted user-interface provider makes them, and tests read the record of each
// window (its request, every change with the thread that made it, and where it
// ended: label, position, visibility, whether its owner is enabled). A switch
// makes every change answer a failure status, another makes creation fail.
// Safe to use from several threads.
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/PlatformExport.h"
#include "Platform/ProgressWindow.h"

namespace Platform {

struct ProgressWindowStep {
    enum Kind { Label, Show, Position, EnableOwner, DisableOwner, Close };
    Kind kind;
    std::wstring label{}; // for Label
    int position = 0;     // for Position, in tenths of a percent
    std::thread::id thread{};
};

struct ProgressWindowRecord {
    ProgressWindowRequest request;
    std::thread::id createdOn;
    std::vector<ProgressWindowStep> steps;
    // The state the steps left.
    std::wstring label;
    int position = 0;
    bool visible = false;
    bool ownerEnabled = true;
    bool closed = false;
};

class KXPlatformExport ProgressWindowRecorder : public std::enable_shared_from_this<ProgressWindowRecorder> {
public:
    // A window that records here; null while creation is refused.
    std::unique_ptr<ProgressWindow> Create(const ProgressWindowRequest& request);

    // Every later change of every window answers this status (0: success); the
    // change is recorded all the same.
    void FailChanges(int status);
    // While set, Create makes no window.
    void RefuseWindows(bool refuse);

    // The windows made so far, in order of creation.
    std::vector<ProgressWindowRecord> Windows() const;
    // Forgets the records (the switches stay).
    void Clear();

private:
    class Window;

    // Applies the step to the record and answers the status of changes.
    int Apply(ProgressWindowRecord& record, ProgressWindowStep step);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<ProgressWindowRecord>> m_windows;
    int m_failStatus = 0;
    bool m_refuse = false;
};

} // namespace Platform
