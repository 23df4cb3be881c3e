// Request documents of the thermal-bridge export: Run answers a model or "error"
// for any request, never throws, and always writes the XML model (with the
// boundary-condition groups) that it is asked for. Requests are capped at 6 KB: a
// thermal detail is small, and the conversion's scans grow faster than its lists,
// so that under a larger cap the corpus drifts to requests of many faces that take
// milliseconds each and the target runs a few hundred inputs a second.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <json/value.h>

#include "Formats/JsonUtils.h"
#include "Thermal/GeometryConvertor.h"

namespace {

constexpr size_t kLargestRequest = 6 * 1024;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kLargestRequest)
        return 0;
    Json::Value request;
    std::string errors;
    if (!JsonUtils::Parse(std::string(reinterpret_cast<const char*>(data), size), request, errors, 64))
        return 0;
    if (request.isObject()) {
        request["generate_xml"] = true;
        request["export_boundary_conditions"] = true;
    }
    Json::Value answer;
    GeometryConvertor().Run(request, answer);
    Require(answer.isObject());
    Require(answer.isMember("error") || answer["xml"].isString() || !request.isObject());
    return 0;
}
