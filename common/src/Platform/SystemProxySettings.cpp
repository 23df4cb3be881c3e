#include "Platform/SystemProxySettings.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include <utf8.h>

#include "Platform/FileReads.h"

namespace Platform {

namespace {

std::wstring Wide(const std::string& text)
{
    std::wstring result;
    try {
        utf8::utf8to32(text.begin(), text.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        result.clear();
        for (unsigned char c : text)
            result += static_cast<wchar_t>(c < 0x80 ? c : L'?');
    }
    return result;
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<std::string> Environment(const char* lower, const char* upper)
{
    const char* value = std::getenv(lower);
    if (value == nullptr || *value == '\0')
        value = std::getenv(upper);
    if (value == nullptr || Trimmed(value).empty())
        return std::nullopt;
    return Trimmed(value);
}

// "http://user:secret@gate:3128/" gives "gate:3128" and the scheme "http". The
// credentials stay out: proxy logins are asked for when a proxy wants one.
std::string ProxyAddress(const std::string& url, std::string& scheme)
{
    std::string rest = url;
    scheme.clear();
    const size_t separator = rest.find("://");
    if (separator != std::string::npos) {
        scheme = rest.substr(0, separator);
        rest.erase(0, separator + 3);
    }
    rest = rest.substr(0, rest.find('/'));
    const size_t at = rest.rfind('@');
    if (at != std::string::npos)
        rest.erase(0, at + 1);
    return rest;
}

bool IsSocksScheme(const std::string& scheme)
{
    return scheme.rfind("socks", 0) == 0;
}

void ReadEnvironment(SystemProxyConfig& config)
{
    const std::optional<std::string> http = Environment("http_proxy", "HTTP_PROXY");
    const std::optional<std::string> https = Environment("https_proxy", "HTTPS_PROXY");
    std::string httpScheme;
    std::string httpsScheme;
    const std::string httpAddress = http ? ProxyAddress(*http, httpScheme) : std::string();
    const std::string httpsAddress = https ? ProxyAddress(*https, httpsScheme) : std::string();
    std::string proxy;
    if (!httpAddress.empty() && httpAddress == httpsAddress && httpScheme == httpsScheme) {
        // One proxy for every scheme.
        proxy = IsSocksScheme(httpScheme) ? "socks=" + httpAddress : httpAddress;
    } else {
        if (!httpAddress.empty()) {
            proxy += IsSocksScheme(httpScheme) ? "socks=" : "http=";
            proxy += httpAddress;
        }
        if (!httpsAddress.empty()) {
            if (!proxy.empty())
                proxy += ';';
            proxy += IsSocksScheme(httpsScheme) ? "socks=" : "https=";
            proxy += httpsAddress;
        }
    }
    if (!proxy.empty())
        config.proxy = Wide(proxy);
    if (const std::optional<std::string> noProxy = Environment("no_proxy", "NO_PROXY")) {
        std::string bypass;
        size_t start = 0;
        while (start <= noProxy->size()) {
            size_t comma = noProxy->find(',', start);
            if (comma == std::string::npos)
                comma = noProxy->size();
            const std::string item = Trimmed(noProxy->substr(start, comma - start));
            if (!item.empty())
                bypass += (bypass.empty() ? "" : ";") + item;
            start = comma + 1;
        }
        if (!bypass.empty())
            config.bypass = Wide(bypass);
    }
}

// A file that cannot be read whole counts as missing: the environment's settings
// stand.
void ReadFile(const std::string& path, SystemProxyConfig& config)
{
    std::string text;
    ReadWholeFileWatchingStop(path, text, FileBounds::SettingsBytes);
    std::istringstream file(text);
    std::string line;
    while (std::getline(file, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trimmed(line.substr(0, equals));
        const std::string value = Trimmed(line.substr(equals + 1));
        if (key == "autodetect")
            config.autoDetect = value == "1" || value == "true";
        else if (key == "autoconfig_url")
            config.autoConfigUrl = value.empty() ? std::nullopt : std::optional<std::wstring>(Wide(value));
        else if (key == "proxy")
            config.proxy = value.empty() ? std::nullopt : std::optional<std::wstring>(Wide(value));
        else if (key == "bypass")
            config.bypass = value.empty() ? std::nullopt : std::optional<std::wstring>(Wide(value));
    }
}

} // namespace

std::unique_ptr<SystemProxyConfig> ReadSystemProxySettings(const std::string& settingsFile)
{
    auto config = std::make_unique<SystemProxyConfig>();
    ReadEnvironment(*config);
    if (!settingsFile.empty())
        ReadFile(settingsFile, *config);
    return config;
}

} // namespace Platform
