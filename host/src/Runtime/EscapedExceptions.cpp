/*
 * Keeps one process-wide list of messages about escaped exceptions; recording, reading and
 * clearing all take the same mutex.
 */
#include "Runtime/EscapedExceptions.h"

#include <mutex>

#include "Runtime/AddonHost.h"

namespace HostRuntime {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_escaped;

} // namespace

void EscapedExceptions::Record(const std::string& slot)
{
    if (!KeepsRecords())
        return;
    std::lock_guard lock(g_mutex);
    g_escaped.push_back("exception escaped " + slot);
}

std::vector<std::string> EscapedExceptions::All()
{
    // The copy is made under the lock, so callers can read it without the mutex.
    std::lock_guard lock(g_mutex);
    return g_escaped;
}

void EscapedExceptions::Clear()
{
    std::lock_guard lock(g_mutex);
    g_escaped.clear();
}

} // namespace HostRuntime
