// JSON text from outside: the bounded parse answers a value or an error without
// crashing or throwing, however deep the text nests; it reads the same value
// whether or not the process runs in a locale with a decimal comma; and the
// lenient readers read every member of what was parsed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <optional>
#include <string>

#include <json/value.h>
#include <json/writer.h>

#include "Formats/JsonUtils.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// An installed locale with a decimal comma, if there is one.
const std::optional<std::locale>& CommaLocale()
{
    static const std::optional<std::locale> locale = []() -> std::optional<std::locale> {
        for (const char* name : {"de_DE.UTF-8", "cs_CZ.UTF-8", "de_DE.utf8", "cs_CZ.utf8"}) {
            try {
                return std::locale(name);
            } catch (const std::exception&) {
            }
        }
        return std::nullopt;
    }();
    return locale;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value root;
    std::string errors;
    const bool parsed = JsonUtils::Parse(text, root, errors);
    Require(parsed || !errors.empty());

    if (CommaLocale()) {
        const std::locale previous = std::locale::global(*CommaLocale());
        Json::Value again;
        std::string againErrors;
        const bool parsedAgain = JsonUtils::Parse(text, again, againErrors);
        std::locale::global(previous);
        Require(parsedAgain == parsed && (!parsed || again == root));
    }
    if (!parsed)
        return 0;

    if (root.isObject()) {
        for (const std::string& name : root.getMemberNames()) {
            JsonUtils::GetMemberBoolValue(root, name, false);
            JsonUtils::GetMemberIntValue(root, name, 0);
            JsonUtils::GetMemberDoubleValue(root, name, 0.0);
        }
    }
    // What was parsed writes back as text that parses again.
    const std::string written = Json::writeString(Json::StreamWriterBuilder(), root);
    Json::Value reread;
    Require(JsonUtils::Parse(written, reread, errors));
    return 0;
}
