#pragma once
// Where the key input that this process sends goes: on a desktop, to the window
// that has the keyboard focus. Here nothing receives it unless a host installs a
// sink of its own; until then each input is only reported (Platform::Report), one
// line per input. Inputs reach the sink on the sending thread, one at a time, in
// the order sent (Keyboard::Send).
#include <memory>

#include "Platform/Keyboard.h"
#include "Platform/PlatformExport.h"

namespace Platform {

class KXPlatformExport KeyInputSink {
public:
    virtual ~KeyInputSink() = default;
    virtual void Deliver(const KeyInput& input) = 0;
};

// Installs the sink for the whole process and returns the previous one; null
// restores the reporting default. Any thread.
KXPlatformExport std::shared_ptr<KeyInputSink> SetKeyInputSink(std::shared_ptr<KeyInputSink> sink);

// Hands one input to the installed sink, or reports it when there is none.
KXPlatformExport void DeliverKeyInput(const KeyInput& input);

} // namespace Platform
