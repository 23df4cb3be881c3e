#include "Addon/AddonWaits.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> g_divisor{1};

// A plug-in check starts a program and loads a library whatever the scale: a
// scaled table still gives it this long.
constexpr int kShortestPluginCheck = 2000;
// A query to a service on the loopback answers its head at once, but a loaded
// machine may take a while to run both ends: a scaled table still gives it this
// long.
constexpr int kShortestServiceQuery = 2000;

int Scaled(int milliseconds, int divisor)
{
    return milliseconds == 0 ? 0 : std::max(1, milliseconds / divisor);
}

} // namespace

AddonWaits AddonWaits::Current()
{
    const int divisor = g_divisor.load();
    AddonWaits waits;
    if (divisor == 1)
        return waits;
    for (int* wait : {&waits.mainThreadSend, &waits.uidHash, &waits.bridgeWindow, &waits.bridgeExit, &waits.ipcListen,
             &waits.listenAndEvent, &waits.pluginLock, &waits.runnerStart, &waits.runnerExit, &waits.runnerAnswer,
             &waits.pluginCheck, &waits.items, &waits.serviceQuery, &waits.download, &waits.threadJoin,
             &waits.hostAnswer})
        *wait = Scaled(*wait, divisor);
    waits.pluginCheck = std::max(waits.pluginCheck, kShortestPluginCheck);
    waits.serviceQuery = std::max(waits.serviceQuery, kShortestServiceQuery);
    return waits;
}

void AddonWaits::ScaleForTests(int divisor)
{
    g_divisor.store(std::max(1, divisor));
}
