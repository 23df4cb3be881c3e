/*
 * Renders one launch record as text for the log, as arguments and environment for the new process,
 * and as the tool's web address. Pairs and Flags turn the fields into strings, and ToCommandLine
 * and ToArguments both build on them, so an item added there reaches both in the same place. The
 * constructor only sets starting values; the launching code overwrites most of them before it asks
 * for a rendering.
 */
#include "Addon/BridgeLaunchParameters.h"

#include <cstdint>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Formats/Version.h"
#include "Text/TextConversions.h"

namespace {

constexpr const char* DefaultWebServerSetting = "default_web_server";
constexpr const char* BuiltInWebServer = "https://tools.korvex.cz";
constexpr const char* TokenPair = "token";

// Lower-case hexadecimal without prefix, "0" for null.
std::string HandleText(const void* handle)
{
    static const char digits[] = "0123456789abcdef";
    std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
    std::string text;
    // Testing after the body gives null its single "0". Digits come out lowest first and go in at
    // the front: 0x2F yields "f", then "2f".
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

} // namespace

BridgeLaunchParameters::BridgeLaunchParameters()
    : caption(CTextConversions::StringUTF8ToWstring(DefaultCaption))
    , serverurl(DefaultWebServer())
    , software(DefaultSoftware)
    , platform(DefaultPlatform)
{
    KXVersion library = Version::GetVersion();
    library.SetAssemblyDate(nullptr);
    // Starts as the library's own version; FillParameters in CAddOnLogic replaces it with the
    // add-on's.
    plugin = library.ToString();
}

std::string BridgeLaunchParameters::DefaultWebServer()
{
    const std::wstring configured = Config()->GetProperty(DefaultWebServerSetting);
    // An empty setting counts as unset.
    return configured.empty() ? std::string(BuiltInWebServer) : CTextConversions::WstringToStringUTF8(configured);
}

std::vector<std::pair<std::string, std::string>> BridgeLaunchParameters::Pairs() const
{
    // Holds the token in clear, so whoever prints the result must hide it first. List order is
    // output order. TokenPair is a shared constant because ToArguments finds the entry to drop by
    // that name.
    return {
        {"serverurl", serverurl.str()},
        {"tool", tool.str()},
        {"software", software.str()},
        {"brand", brand.str()},
        {"plugin", plugin.str()},
        {"version", version.str()},
        {"key", key.str()},
        {"platform", platform.str()},
        {"caption", CTextConversions::WstringToStringUTF8(caption.str())},
        {"server", server.str()},
        {"config", CTextConversions::WstringToStringUTF8(config.str())},
        {"port", std::to_string(port)},
        {TokenPair, token.str()},
        {"language", language.str()},
        {"pid", std::to_string(pid)},
        {"close", closeHide ? "hide" : "close"},
        {"window", HandleText(window)},
        {"remote_debugging_port", std::to_string(remoteDebuggingPort)},
    };
}

std::vector<std::string> BridgeLaunchParameters::Flags() const
{
    std::vector<std::string> flags;
    // A new record already yields "keeprunning", as that field starts out true.
    const std::pair<bool, const char*> all[] = {
        {testmode, "testmode"}, {clientdownload, "clientdownload"}, {keeprunning, "keeprunning"}, {favicon, "favicon"}};
    for (const auto& [set, name] : all) {
        if (set)
            flags.emplace_back(name);
    }
    return flags;
}

std::wstring BridgeLaunchParameters::ToCommandLine() const
{
    std::string line;
    // Only the first pair goes without a leading blank. Flags can always take one, since Pairs is
    // never empty.
    for (const auto& [name, value] : Pairs())
        line += (line.empty() ? "" : " ") + name + "=[" + value + "]";
    for (const std::string& flag : Flags())
        line += " " + flag;
    return CTextConversions::StringUTF8ToWstring(line);
}

std::vector<std::string> BridgeLaunchParameters::ToArguments() const
{
    std::vector<std::string> arguments{ScriptHeapArgument};
    for (const auto& [name, value] : Pairs()) {
        if (name != TokenPair)
            arguments.push_back(name + "=[" + value + "]");
    }
    for (const std::string& flag : Flags())
        arguments.push_back(flag);
    return arguments;
}

std::vector<std::string> BridgeLaunchParameters::ToEnvironment() const
{
    return {std::string(TokenVariable) + "=" + token.str()};
}

std::string BridgeLaunchParameters::GetToolUrl() const
{
    std::string url;
    if (tool.str().find("://") != std::string::npos)
        url = tool.str();
    else
        url = serverurl.str() + "/" + language.str().substr(0, 2) + "/" + tool.str();
    url += "?software=" + software.str() + "&plugin=" + plugin.str() + "&version=" + version.str() +
        "&key=" + key.str() + "&platform=" + platform.str();
    if (!brand.empty())
        url += "&brand=" + brand.str();
    return url;
}
