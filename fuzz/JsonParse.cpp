// JSON text from outside: the bounded parse answers a value or an error without
// crashing or throwing, however deep the text nests, and the lenient readers read
// every member of what was parsed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "JsonUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value root;
    std::string errors;
    if (!JsonUtils::Parse(text, root, errors)) {
        if (errors.empty())
            std::abort();
        return 0;
    }
    if (root.isObject()) {
        for (const std::string& name : root.getMemberNames()) {
            JsonUtils::GetMemberBoolValue(root, name, false);
            JsonUtils::GetMemberIntValue(root, name, 0);
            JsonUtils::GetMemberDoubleValue(root, name, 0.0);
        }
    }
    // What was parsed writes back as text that parses again.
    const std::string written = Json::writeString(Json::StreamWriterBuilder(), root);
    Json::Value again;
    if (!JsonUtils::Parse(written, again, errors))
        std::abort();
    return 0;
}
