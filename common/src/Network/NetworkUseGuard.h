#pragma once
// Held around code that calls the system's socket functions directly. The socket
// layer here needs no start-up or clean-up, so the guard does nothing; it keeps the
// places that use the network directly marked.
#include "Library/DLLExport.h"

namespace Network {

class DLLExport NetworkUseGuard {
public:
    NetworkUseGuard();
    ~NetworkUseGuard();
    NetworkUseGuard(const NetworkUseGuard&) = delete;
    NetworkUseGuard& operator=(const NetworkUseGuard&) = delete;
};

} // namespace Network
