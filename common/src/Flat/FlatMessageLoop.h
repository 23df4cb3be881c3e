#pragma once
// The library's main thread as the flat interface sees it: HostLoop's main
// thread (see FlatLibraryLoad.cpp for a host that designates none), the host's
// idle function, and one round of waiting there.
//
// A wait on the main thread must keep the host alive: with an idle function
// that answers true it calls that function every 10 ms; otherwise it handles
// the main-thread queue. A quit asked with KXMessageLoop_Quit ends such waits.
#include "Flat/KorvexFlat.h"

namespace Flat {

// Sets the idle function; null keeps the one set before.
void SetIdleFunction(KXIdleFunction idle);
KXIdleFunction IdleFunction();

bool IsMainThread();
bool IsQuitRequested();

// How a main-thread wait keeps the host alive, decided once per wait.
class MainThreadPump {
public:
    // Calls the idle function once (when set) and keeps its answer.
    MainThreadPump();
    // One round of about 10 ms: the idle function again, or the queue handled
    // until `done` answers true.
    template <typename Done>
    void Round(Done&& done);

private:
    void IdleRound();
    void QueueRound(bool (*done)(void*), void* context);

    bool m_useIdle;
};

template <typename Done>
void MainThreadPump::Round(Done&& done)
{
    if (m_useIdle) {
        IdleRound();
        return;
    }
    QueueRound([](void* context) { return (*static_cast<Done*>(context))(); }, &done);
}

} // namespace Flat
