/*
 * Tells whether the caller is on the main thread and keeps a process-wide list of the calls that
 * were not. The list is filled from other threads, so each access to it holds the record's mutex.
 */
#include "GS/MainThreadCheck.h"

#include <mutex>

#include "Platform/HostLoop.h"
#include "Platform/UserInterface.h"

namespace GS {

namespace {

struct Record {
    std::mutex mutex;
    std::vector<std::string> violations;
};

Record& CheckRecord()
{
    // Allocated on first use and never deleted, so a thread still running during process exit does
    // not meet a destroyed mutex.
    static auto* record = new Record();
    return *record;
}

} // namespace

bool MainThreadCheck::Check(const char* what)
{
    if (Platform::HostLoop::IsMainThread())
        return true;
    const std::string violation = std::string(what) + " called from a thread other than the main thread";
    Platform::Report("GS::MainThreadCheck", "Host thread violation: " + violation);
    Record& record = CheckRecord();
    std::lock_guard<std::mutex> lock(record.mutex);
    record.violations.push_back(violation);
    return false;
}

std::vector<std::string> MainThreadCheck::Violations()
{
    Record& record = CheckRecord();
    std::lock_guard<std::mutex> lock(record.mutex);
    // The copy is made under the lock; later violations do not show in it.
    return record.violations;
}

void MainThreadCheck::ClearViolations()
{
    Record& record = CheckRecord();
    std::lock_guard<std::mutex> lock(record.mutex);
    record.violations.clear();
}

} // namespace GS
