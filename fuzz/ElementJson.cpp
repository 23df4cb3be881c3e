// Posted element JSON from the web interface: every kind's readers take the object
// as the element request handler hands it over, either reading it or refusing it
// with the library's or the JSON library's exception, never anything else. What a
// record writes always reads back; from the second round on (once every member
// that a reader sets even when absent has been set), the record read back writes
// the same header, placement, attributes and solid operations again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <json/value.h>
#include <json/writer.h>

#include "../common/tests/support/ElementObject.h"
#include "Diagnostics/exceptions.h"
#include "Formats/JsonUtils.h"

namespace {

namespace ElementObject = korvex::test::ElementObject;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr TElementType kKinds[] = {EElementWall, EElementSlab, EElementColumn, EElementBeam, EElementRoof,
    EElementShell, EElementDoor, EElementWindow, EElementSkylight, EElementLamp, EElementObject, EElementOpening,
    EElementZone};

// The sections that a reader takes back, printed; the printed form compares NaN
// and infinities (which sums of huge numbers reach) as equal to themselves.
std::string ReadSections(const Json::Value& written)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    std::string printed;
    for (const char* section : {"header", "placement", "attributes", "solid_operations"})
        printed += Json::writeString(builder, written[section]) + "\n";
    return printed;
}

// The posted object read for one kind; null when a reader refused it.
std::unique_ptr<TElementInfo> TryRead(TElementType type, const Json::Value& posted)
{
    try {
        return ElementObject::ReadPosted(type, "", posted);
    } catch (const KXException&) {
    } catch (const Json::Exception&) {
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json::Value posted;
    std::string errors;
    if (!JsonUtils::Parse(std::string(reinterpret_cast<const char*>(data), size), posted, errors, 64))
        return 0;
    if (!posted.isObject())
        return 0;
    for (const TElementType type : kKinds) {
        const std::unique_ptr<TElementInfo> read = TryRead(type, posted);
        if (read == nullptr)
            continue;
        const Json::Value first = ElementObject::Write(*read, ElementObject::kAllParts);
        const std::unique_ptr<TElementInfo> second = ElementObject::ReadPosted(type, "", first);
        const Json::Value written = ElementObject::Write(*second, ElementObject::kAllParts);
        const std::unique_ptr<TElementInfo> third = ElementObject::ReadPosted(type, "", written);
        Require(ReadSections(ElementObject::Write(*third, ElementObject::kAllParts)) == ReadSections(written));
    }
    return 0;
}
