// Bodies posted to the element routes: the body is parsed as the handler parses
// it, then applied by the modification operation to a handler double of the
// kind that the first byte picks, with or without a route id. The check of the
// elements it would create never throws; every body either applies or is refused
// with the library's or the JSON library's exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include <json/value.h>

#include "../common/tests/support/ElementHandlerDouble.h"
#include "Addon/ModifyOperation.h"
#include "Diagnostics/exceptions.h"

namespace {

constexpr TElementType kKinds[] = {EElementWall, EElementSlab, EElementColumn, EElementBeam, EElementRoof,
    EElementShell, EElementDoor, EElementWindow, EElementSkylight, EElementLamp, EElementObject, EElementOpening,
    EElementZone};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const TElementType type = kKinds[data[0] % std::size(kKinds)];
    const std::string routeId = (data[0] & 0x80) ? "w1" : "";
    Json::Value body;
    if (!ElementHandlerBase::ParseBody(std::string(reinterpret_cast<const char*>(data + 1), size - 1), body))
        return 0;
    korvex::test::ElementHandlerDouble handler;
    handler.Bind(nullptr);
    handler.Store(type, {"w1", "w2"});
    ModifyOperation operation(&handler, nullptr, type, body, routeId);
    operation.GetName();
    operation.WriteRefusal();
    try {
        operation.Apply();
    } catch (const KXException&) {
    } catch (const Json::Exception&) {
    }
    return 0;
}
