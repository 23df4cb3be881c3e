// The IFC export decoration over arbitrary IFC text: a host model of one element of
// every kind (ids that the seeds use as Tags), each with two layers, user data and
// IFC data, is decorated into whatever the text reads as. The decoration either
// fails with the library's exception or leaves a model that writes, reads back and
// writes the same text again (while fuzzing, checked for a sample of the inputs:
// see FuzzSample.h), and a report whose every line has as many cells as its header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <json/value.h>

#include "../common/tests/support/ElementHandlerDouble.h"
#include "Addon/AttributeHandlerBase.h"
#include "Diagnostics/exceptions.h"
#include "Elements/TCompositeQuantities.h"
#include "Ifc/IfcExport.h"
#include "Ifc/IfcStepFile.h"
#include "Streams/StringInputStream.h"
#include "Streams/StringOutputStream.h"
#include "UserData/KorvexUserData.h"
#include "support/FuzzSample.h"

namespace {

constexpr TElementType kKinds[] = {EElementWall, EElementWindow, EElementDoor, EElementOpening, EElementSkylight,
    EElementSlab, EElementBeam, EElementColumn, EElementRoof, EElementShell, EElementLamp, EElementObject};

const char* const kUserData =
    "<KorvexUserData version='1.0'><Properties><Unique><Manufacturer>M</Manufacturer></Unique></Properties>"
    "<CustomProperties><Psets><Pset Name='P'><Property Title='T' Standard='S'>v</Property></Pset></Psets>"
    "<IfcProperties><IFCPropertySet><Name>Pset_A</Name><IFCProperty Type='BoundedValue'><Name>B</Name>"
    "<IFCValueType PrimitiveType='real'>IfcReal</IFCValueType><LowerBoundValue>1</LowerBoundValue>"
    "<UpperBoundValue>2</UpperBoundValue></IFCProperty></IFCPropertySet></IfcProperties>"
    "</CustomProperties></KorvexUserData>";

// The id of the element of kind position k: a 36-character GUID text.
std::string IdOf(size_t position)
{
    return "10000000-0000-4000-8000-0000000000" + std::to_string(20 + position);
}

// Building materials 1 and 2 ("Brick" and "Concrete"), with user data.
class Attributes : public AttributeHandlerBase {
public:
    int GetAttribute(TAttributeType, const std::string& id, int, Json::Value& out) override
    {
        if (id != "1" && id != "2")
            return 1;
        out["name"] = id == "1" ? "Brick" : "Concrete";
        return 0;
    }
    int HandleSetAttribute(TAttributeType, std::string&, const Json::Value&) override { return 1; }
    int GetAttributes(TAttributeType, int, Json::Value& out) override
    {
        for (const char* id : {"1", "2"}) {
            Json::Value entry;
            GetAttribute(EAttributeBuildingMaterial, id, 0, entry);
            entry["id"] = id;
            out["attributes"].append(entry);
        }
        return 0;
    }
    void GetSupportedTypes(std::set<TAttributeType>&) override {}
    int GetAttributeUserData(TAttributeType, const std::string&, KorvexUserData& userData) override
    {
        return userData.ReadFromMemory(kUserData);
    }
    int SetAttributeUserData(TAttributeType, const std::string&, const KorvexUserData&) override { return 1; }
};

void Fill(int, TElementInfo& info)
{
    info.user_data.ReadFromMemory(kUserData);
    // Every kind's quantities holder keeps its layers.
    auto* layers = dynamic_cast<const TCompositeQuantities*>(&info.GetQuantities());
    if (layers == nullptr)
        return;
    for (const char* material : {"1", "2", "3"}) {
        TLayerQuantity& layer = const_cast<TCompositeQuantities*>(layers)->AddLayer();
        layer.volume = 0.5;
        layer.surface = 2.0;
        layer.building_material = material;
    }
}

std::string Written(StepFile& file)
{
    std::string text;
    StringOutputStream out(text);
    file.Write(out, nullptr);
    return text;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

size_t Cells(const std::string& line)
{
    size_t cells = 1;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            ++cells;
    }
    return cells;
}

void CheckReport(const IfcExport& exporter)
{
    std::string report;
    StringOutputStream out(report);
    exporter.WriteQuantitiesReport(out);
    const size_t headerEnd = report.find("\r\n");
    Check(headerEnd != std::string::npos);
    const size_t cells = Cells(report.substr(0, headerEnd));
    for (size_t at = headerEnd + 2; at < report.size();) {
        const size_t end = report.find("\r\n", at);
        Check(end != std::string::npos && Cells(report.substr(at, end - at)) == cells);
        at = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    korvex::test::ElementHandlerDouble elements;
    for (size_t position = 0; position < std::size(kKinds); ++position)
        elements.Store(kKinds[position], {IdOf(position)});
    elements.SetFiller(Fill);
    elements.Bind(nullptr);
    Attributes attributes;
    IfcExport exporter(elements, attributes);
    std::string written;
    try {
        StringInputStream input(text);
        IfcStepFile file(input, static_cast<int64_t>(text.size()));
        exporter.DecorateStepFile(file, nullptr);
        written = Written(file);
    } catch (const KXException&) {
        return 0;
    }
    // Reading the written text back and writing it again costs about as much as
    // the decoration: while fuzzing it runs for one input in four.
    if (FuzzSampled(data, size, 4)) {
        StringInputStream input(written);
        StepFile again(input, static_cast<int64_t>(written.size()));
        Check(again.IsComplete() && Written(again) == written);
    }
    CheckReport(exporter);
    return 0;
}
