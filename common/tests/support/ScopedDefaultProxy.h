#pragma once
// The process's connection factory (SocketFactory::GetDefault) reads its proxy
// settings from the configuration once, and keeps them until asked to read them
// again. A test that changes them, directly or through a configuration of its
// own, holds one of these: when it ends, the settings are read again from the
// configuration then in place, so that the tests after it connect as before.
#include "Network/Proxy.h"
#include "Network/SocketFactory.h"

namespace korvex::test {

class ScopedDefaultProxy {
public:
    ScopedDefaultProxy() = default;
    ~ScopedDefaultProxy() { SocketFactory::GetDefault().GetProxy().InitDefaultProxy(); }
    ScopedDefaultProxy(const ScopedDefaultProxy&) = delete;
    ScopedDefaultProxy& operator=(const ScopedDefaultProxy&) = delete;
};

} // namespace korvex::test
