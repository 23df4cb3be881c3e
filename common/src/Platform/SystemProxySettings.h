#pragma once
// The current user's system proxy settings: what the HTTP client's "system" mode
// follows. Read from the usual environment (http_proxy, https_proxy, no_proxy, or
// their upper-case forms) and an optional settings file whose lines
//   autodetect=1
//   autoconfig_url=http://config.corp/proxy.pac
//   proxy=gate:3128            (or "http=a:1;https=b:2;socks=c:3")
//   bypass=<local>;10.0.0.5
// override the environment; ';' or '#' starts a comment line.
#include <memory>
#include <optional>
#include <string>

#include "Library/DLLExport.h"

namespace Platform {

struct SystemProxyConfig {
    bool autoDetect = false;
    std::optional<std::wstring> autoConfigUrl;
    // Entries separated by ';': "host:port" serves every scheme, "scheme=host:port"
    // one scheme, "socks=host:port" a SOCKS proxy.
    std::optional<std::wstring> proxy;
    // Entries separated by ';'.
    std::optional<std::wstring> bypass;
};

// The settings from the environment and the file (which may be missing). Never
// null: without any setting the record is empty (direct connections).
DLLExport std::unique_ptr<SystemProxyConfig> ReadSystemProxySettings(const std::string& settingsFile);

} // namespace Platform
