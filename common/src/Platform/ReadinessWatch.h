#pragma once
// Descriptors watched for input (data, or the peer's close) in one set that the
// system keeps (epoll): a wait costs as much as the descriptors that became
// ready, however many are watched. Each descriptor is watched with a key of the
// caller's, which a wait reports. Adding and removing may come from another
// thread than the one that waits.
#include <cstdint>
#include <vector>

#include "Library/DLLExport.h"

namespace Platform {

class DLLExport ReadinessWatch {
public:
    // What a wait reports of a descriptor: its key, and whether its peer has
    // closed its side or the connection failed (data may still wait before that
    // end) or data waits.
    struct Ready {
        uint64_t key;
        bool hungUp;
    };

    // Throws KXException when the system has no descriptor left for the set.
    ReadinessWatch();
    ~ReadinessWatch();
    ReadinessWatch(const ReadinessWatch&) = delete;
    ReadinessWatch& operator=(const ReadinessWatch&) = delete;

    // Watches the descriptor until Remove (or until it is closed); false when the
    // system refuses (no memory, or too many watched).
    bool Add(int descriptor, uint64_t key);
    void Remove(int descriptor);
    // The most descriptors one wait reports; more are reported by the next.
    static constexpr int MostPerWait = 256;

    // Waits up to timeoutMs (less than 0: no limit) until a watched descriptor is
    // ready; `ready` gets those that are (at most MostPerWait). Returns how many:
    // 0 when the time passed or the wait was interrupted, less than 0 when it failed.
    int Wait(std::vector<Ready>& ready, int timeoutMs);

private:
    int m_descriptor;
};

} // namespace Platform
