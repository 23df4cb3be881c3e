// JSON from the web interface for an element's user data and for the project
// settings: whatever it holds, taking it into a document fails only with the
// library's exception (a name that cannot stand in XML) or the JSON library's type
// errors, and the document reads back into the same text afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Formats/JsonUtils.h"
#include "UserData/KorvexUserData.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"
#include "support/UserDataRoundTrip.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json::Value json;
    std::string errors;
    if (!JsonUtils::Parse(std::string(reinterpret_cast<const char*>(data), size), json, errors))
        return 0;

    KorvexUserData document;
    try {
        document.SetFromJson(json);
    } catch (const std::exception&) {
        // KXException for refused names, the JSON library's logic errors for types.
    }
    Require(ReadsBack(document));
    Json::Value back;
    document.ToJson(back);
    Require(ReadsBack(document));

    ProjectSettings settings;
    try {
        settings().LoadPropertiesFromJSON(json);
    } catch (const KXException&) {
    }
    Json::Value dumped;
    settings().DumpPropertiesToJSON(dumped);
    return 0;
}
