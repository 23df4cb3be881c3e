#pragma once
// A signal that one thread raises to end another's wait on descriptors early
// (see ReadinessWatch): its descriptor reads as ready from the moment it is
// raised until it is cleared. Raising it twice before a clear is raising it once.
#include "Library/DLLExport.h"

namespace Platform {

class DLLExport WakeSignal {
public:
    // Throws KXException when the system has no descriptor left for it.
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void Raise();
    void Clear();
    // What a wait watches to see the signal.
    int Descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace Platform
