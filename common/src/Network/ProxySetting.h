#pragma once
// One proxy candidate of a resolution.
#include <string>

struct ProxySetting {
    // host:port; empty means connect directly.
    std::string address;
    // The request scheme this entry serves ("http", "https"); empty serves every scheme.
    std::string protocol;
    // A SOCKS proxy rather than an HTTP proxy.
    bool socks = false;

    bool operator==(const ProxySetting&) const = default;
};
