// Proxy auto-config scripts: any text run by the interpreter either answers or
// throws KXException. Name look-ups answer from a fixed table, so no input ever
// reaches the resolver.
#include <cstdint>
#include <string>

#include "Network/PacScriptInterpreter.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const PacEnvironment environment = [] {
        PacEnvironment fixed;
        fixed.lookup = [](const std::string& name) {
            const unsigned char bytes[] = {10, 1, 2, 9};
            return name == "intra.corp" ? std::vector<Network::NetAddress>{Network::NetAddress(bytes, Network::NetAddress::EIPv4, 0)}
                                        : std::vector<Network::NetAddress>();
        };
        fixed.localAddresses = [] { return std::vector<Network::NetAddress>(); };
        const auto now = std::chrono::system_clock::from_time_t(1747389600); // 2025-05-16 10:00 UTC
        fixed.now = [now] { return now; };
        return fixed;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The URL and host come first, one line each, then the script.
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
    if (second == std::string::npos)
        return 0;
    const std::wstring url = CUtils::StringUTF8ToWstring(text.substr(0, first));
    const std::wstring host = CUtils::StringUTF8ToWstring(text.substr(first + 1, second - first - 1));
    const std::wstring script = CUtils::StringUTF8ToWstring(text.substr(second + 1));
    try {
        PacScriptInterpreter interpreter(environment);
        interpreter.Run(script, url, host);
    } catch (const KXException&) {
    }
    return 0;
}
