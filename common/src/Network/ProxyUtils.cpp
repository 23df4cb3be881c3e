/*
 * Holds the steps the resolver strings together: parsing proxy lists, splitting the request into
 * scheme and host, reading system settings, running the auto-config script, matching the bypass
 * list and building WPAD names. The functions keep no state; they report through their results and
 * through the mode and bypass list passed by reference. The order matters, because a script that
 * ran empties the bypass list that GetDirectProxy would otherwise be given.
 */
#include "Network/ProxyUtils.h"

#include "Network/NetworkUtils.h"
#include "Network/PacScriptInterpreter.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

const char* const kBlanks = " \r\n\t";

// The second-level labels under which registrations happen: "wpad.co.uk" would
// name a host outside the organisation.
const char* const kPublicSuffixCountries[] = {
    ".uk", ".ar", ".at", ".br", ".fr", ".hu", ".nz", ".il", ".ru", ".za", ".kr", ".es", ".th", ".tr", ".ua", ".us"};

std::string AfterKeyword(const std::string& item, size_t keywordLength)
{
    // Trimming "=" as well makes "proxy=gate:8080" and "PROXY gate:8080" read alike.
    return CUtils::Trim(item.substr(keywordLength), " \r\n\t=");
}

} // namespace

// Serves both the configuration key and a script's answer, and appends to the list it is given.
// "PROXY gate:8080; DIRECT" adds the address "gate:8080" and then an entry with an empty address.
void ProxyUtils::ReadProxyConfig(const std::wstring& proxyList, std::vector<ProxySetting>& out)
{
    for (const std::string& raw : CUtils::Split(CUtils::WstringToStringUTF8(proxyList), ';', true, false)) {
        const std::string item = CUtils::ToLowerCase(CUtils::Trim(raw, kBlanks));
        ProxySetting setting;
        if (item.starts_with("direct")) {
            // a direct entry
        } else if (item.starts_with("proxy")) {
            setting.address = AfterKeyword(item, 5);
        } else if (item.starts_with("socks")) {
            setting.socks = true;
            setting.address = AfterKeyword(item, 5);
        } else {
            setting.address = item;
        }
        const size_t separator = setting.address.find("://");
        if (separator != std::string::npos) {
            setting.protocol = setting.address.substr(0, separator);
            setting.address.erase(0, separator + 3);
        }
        out.push_back(setting);
    }
}

std::string ProxyUtils::RevaluateHostAndURLForProxyAndGetProtocol(std::string& host, std::string& url)
{
    url = url.substr(0, url.find('?'));
    if (host.empty())
        host = url;
    else if (url.empty())
        url = host;
    std::string scheme;
    const size_t separator = host.find("://");
    if (separator != std::string::npos) {
        scheme = host.substr(0, separator);
        host.erase(0, separator + 3);
    }
    host = host.substr(0, host.find('/'));
    host = host.substr(0, host.find(':'));
    return scheme;
}

std::vector<ProxySetting> ProxyUtils::GetFromSystemProxy(const Platform::SystemProxyConfig& config, std::string scheme,
    Proxy::TProxyMode& mode, std::vector<std::string>& bypassList, std::vector<std::string>& autoConfigUrls)
{
    std::vector<ProxySetting> result;
    // Replaces the configured bypass list only when the system has one of its own.
    if (config.bypass)
        bypassList = CUtils::Split(CUtils::WstringToStringUTF8(*config.bypass), ';', false, false);
    if (config.proxy) {
        for (const std::string& item : CUtils::Split(CUtils::WstringToStringUTF8(*config.proxy), ';', true, false)) {
            ProxySetting setting;
            const size_t equals = item.find('=');
            if (equals == std::string::npos) {
                setting.address = item;
            } else {
                setting.protocol = item.substr(0, equals);
                setting.address = item.substr(equals + 1);
            }
            // Here "socks" names the kind of proxy, not a request scheme. Clearing it lets the
            // entry pass the filter below: of "http=gate:8080;socks=gate:1080" an https request
            // keeps only the second.
            if (setting.protocol == "socks") {
                setting.socks = true;
                setting.protocol.clear();
            }
            if (setting.protocol.empty() || setting.protocol == scheme)
                result.push_back(setting);
        }
    }
    if (config.autoDetect)
        mode = Proxy::EAutodetect;
    if (config.autoConfigUrl)
        autoConfigUrls.push_back(CUtils::WstringToStringUserCP(*config.autoConfigUrl));
    return result;
}

std::vector<ProxySetting> ProxyUtils::GetAutodetectProxy(std::string host, std::string url, std::string,
    const std::wstring& script, Proxy::TProxyMode& mode, std::vector<std::string>& bypassList,
    const PacEnvironment& environment)
{
    std::vector<ProxySetting> result;
    if (script.empty()) {
        // Sends the resolver on to its explicit list, with the bypass entries still in force.
        mode = Proxy::ECustom;
        return result;
    }
    try {
        PacScriptInterpreter interpreter(environment);
        const std::wstring answer =
            interpreter.Run(script, CUtils::StringUTF8ToWstring(url), CUtils::StringUTF8ToWstring(host));
        ReadProxyConfig(answer, result);
        // Reached only when the script gave its answer, which then stands without a further bypass
        // check. After a failure the list is kept.
        bypassList.clear();
    } catch (const KXException& e) {
        e.Log(L"Proxy auto-config script failed", true);
        mode = Proxy::ECustom;
        result.clear();
    }
    return result;
}

// Switches the mode to EDirect when the address is listed literally or, for "<local>", shares a
// network with one of this machine's addresses; otherwise the mode stays.
void ProxyUtils::GetDirectProxy(Network::NetAddress address, std::string, Proxy::TProxyMode& mode,
    std::vector<std::string>& bypassList)
{
    if (mode == Proxy::EDirect)
        return;
    const std::string text = address.ToString();
    std::vector<Network::NetAddress> local;
    bool localRead = false;
    for (const std::string& entry : bypassList) {
        if (entry == text) {
            mode = Proxy::EDirect;
        } else if (entry == "<local>") {
            // The machine's addresses are read only if "<local>" occurs, and once however often it
            // does.
            if (!localRead) {
                local = Network::Utils::GetLocalAddresses(Network::NetAddress::ENone);
                localRead = true;
            }
            for (const Network::NetAddress& own : local) {
                if (own.IsSameNetwork(address)) {
                    mode = Proxy::EDirect;
                    break;
                }
            }
        }
        if (mode == Proxy::EDirect)
            return;
    }
}

// Walks up the domain from the nearest suffix. "pc.dev.corp.example" yields names under
// ".dev.corp.example" and ".corp.example"; ".example" has a single label and is left out. A name
// without a dot yields nothing.
std::vector<std::string> ProxyUtils::GetWpadCandidates(const std::string& computerDnsName)
{
    std::vector<std::string> result;
    for (size_t dot = computerDnsName.find('.'); dot != std::string::npos; dot = computerDnsName.find('.', dot + 1)) {
        const std::string suffix = computerDnsName.substr(dot);
        // The suffix starts with a dot, so its dots count its labels.
        const size_t labels = static_cast<size_t>(std::count(suffix.begin(), suffix.end(), '.'));
        if (labels < 2)
            continue;
        // Only two-label suffixes are checked: ".co.uk" is dropped, ".corp.co.uk" is kept.
        if (labels == 2) {
            const std::string last = suffix.substr(suffix.rfind('.'));
            bool reserved = false;
            for (const char* country : kPublicSuffixCountries)
                reserved = reserved || last == country;
            if (reserved)
                continue;
        }
        result.push_back("http://wpad" + suffix + "/.wpad.dat");
    }
    return result;
}
