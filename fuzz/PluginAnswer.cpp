// Fuzz target: a plug-in runner's answer as the library reads it: the console
// text moved into the JSON object (SplitConsoleOutput), then the answer parsed
// as the JSON forms parse it. An answer whose part after the marker, up to its
// first NUL, is a JSON object (without a member "console") must stay a JSON object
// that carries the console text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "Plugins/PluginModule.h"

namespace {

bool Parse(const std::string& text, bool strict, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    if (strict)
        Json::CharReaderBuilder::strictMode(&builder.settings_);
    else
        builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string answer = input;
    try {
        PluginManager::PluginModule::SplitConsoleOutput(answer);
    } catch (const std::out_of_range&) {
        return 0;
    }
    Json::Value parsed;
    Parse(answer, false, parsed);

    const std::string marker = PluginManager::PluginModule::Marker;
    const size_t at = input.find(marker);
    if (at == std::string::npos) {
        if (answer != input)
            __builtin_trap();
        return 0;
    }
    const std::string console = input.substr(0, at);
    // The runner's answer ends at its first NUL (the pipe's terminator).
    const std::string after = input.substr(at + marker.size());
    Json::Value object;
    if (console.find('\0') != std::string::npos || !Parse(after.substr(0, after.find('\0')), true, object) ||
        !object.isObject() || object.isMember("console"))
        return 0;
    Json::Value result;
    if (!Parse(answer, true, result) || !result.isObject() || !result["console"].isString() ||
        result["console"].asString() != console)
        __builtin_trap();
    return 0;
}
