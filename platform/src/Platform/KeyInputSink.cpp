/*
 * Keeps one process-wide sink behind a mutex and passes each key input to it, or reports the input
 * when no sink is set.
 */
#include "Platform/KeyInputSink.h"

#include <mutex>
#include <string>

#include "Platform/UserInterface.h"

namespace Platform {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<KeyInputSink> sink;
};

Installed& Sink()
{
    static auto* installed = new Installed();
    return *installed;
}

} // namespace

std::shared_ptr<KeyInputSink> SetKeyInputSink(std::shared_ptr<KeyInputSink> sink)
{
    Installed& installed = Sink();
    std::lock_guard<std::mutex> lock(installed.mutex);
    // After the swap the parameter holds the previous sink, which is returned.
    installed.sink.swap(sink);
    return sink;
}

void DeliverKeyInput(const KeyInput& input)
{
    // The copy keeps the sink alive if another thread replaces it, and delivering outside the lock
    // lets it call SetKeyInputSink.
    std::shared_ptr<KeyInputSink> sink;
    {
        Installed& installed = Sink();
        std::lock_guard<std::mutex> lock(installed.mutex);
        sink = installed.sink;
    }
    if (sink) {
        sink->Deliver(input);
        return;
    }
    Report("Keyboard::Send",
        "key input " + std::to_string(input.virtualKey) + (input.down ? " down" : " up") + " (no window receives it)");
}

} // namespace Platform
