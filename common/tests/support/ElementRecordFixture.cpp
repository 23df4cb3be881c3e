/*
 * Turns JSON fixtures into the content of element records. LoadFixture hands the ids of each kind
 * to the double and installs a filler; when the double is asked for a record, the filler looks up
 * the element by id and FillFromFixture fills the parts whose flags are set. Attributes, user data
 * and IFC data go through the record's own parsers, while quantities are read by the small
 * functions here, chosen by the record's kind. Malformed input is reported as a test failure and
 * the filling goes on.
 */
#include "support/ElementRecordFixture.h"

#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "Addon/ElementHandlerBase.h"
#include "Elements/TBeamInfo.h"
#include "Elements/TColumnInfo.h"
#include "Elements/TDoorInfo.h"
#include "Elements/TLampInfo.h"
#include "Elements/TObjectInfo.h"
#include "Elements/TOpeningInfo.h"
#include "Elements/TRoofInfo.h"
#include "Elements/TShellInfo.h"
#include "Elements/TSkylightInfo.h"
#include "Elements/TSlabInfo.h"
#include "Elements/TWallInfo.h"

namespace korvex::test {
namespace {

// Leaves out untouched when the member is missing, which is how a fixture keeps a record's
// defaults. The overloads below build on this one and must come after it; the type of the target
// member picks the overload, and so the JSON form expected.
void Read(const Json::Value& in, const char* name, double& out)
{
    if (in.isMember(name))
        out = in[name].asDouble();
}

// With the whole member missing, in[name] is a null value that has no members, so both numbers
// keep their defaults. With {"gross": 2.5} alone, gross becomes 2.5 and net stays as it was.
void Read(const Json::Value& in, const char* name, TGrossNet& out)
{
    Read(in[name], "gross", out.gross);
    Read(in[name], "net", out.net);
}

void Read(const Json::Value& in, const char* name, TRange& out)
{
    Read(in[name], "min", out.min);
    Read(in[name], "max", out.max);
}

void Read(const Json::Value& in, const char* name, TSizePair& out)
{
    Read(in[name], "width", out.width);
    Read(in[name], "height", out.height);
}

void Read(const Json::Value& in, const char* name, TOpeningLevels& out)
{
    Read(in[name], "nominal", out.nominal);
    Read(in[name], "reveal", out.reveal);
    Read(in[name], "opposite", out.opposite);
}

// Adds one layer per array item, in the order of the array; a missing "layers" adds none. Layers
// already in the record are not cleared first. An item without "component" gets -1, and one
// without a material gets an empty text.
void ReadLayers(const Json::Value& in, TCompositeQuantities& out)
{
    for (const Json::Value& item : in["layers"]) {
        TLayerQuantity& layer = out.AddLayer();
        Read(item, "volume", layer.volume);
        Read(item, "surface", layer.surface);
        layer.building_material = item.get("building_material", "").asCString();
        layer.component = item.get("component", -1).asInt();
    }
}

void ReadWall(const Json::Value& in, TWallQuantitiesHolder& q)
{
    Read(in, "volume", q.volume);
    Read(in, "area", q.area);
    Read(in, "length", q.length);
    Read(in, "height", q.height);
    Read(in, "thickness", q.thickness);
}

// Shared by slabs, roofs and shells, whose quantities have the same members.
void ReadHorizontal(const Json::Value& in, THorizontalStructureQuantitiesHolder& q)
{
    Read(in, "volume", q.volume);
    Read(in, "perimeter", q.perimeter);
    Read(in, "area", q.area);
    Read(in, "thickness", q.thickness);
    Read(in, "interior_surface", q.interior_surface);
    Read(in, "exterior_surface", q.exterior_surface);
    Read(in, "edge_surface", q.edge_surface);
}

// Shared by doors, windows and openings.
void ReadDoor(const Json::Value& in, TDoorQuantitiesHolder& q)
{
    Read(in, "surface", q.surface);
    Read(in, "volume", q.volume);
    Read(in, "reveal", q.reveal);
    Read(in, "opposite", q.opposite);
    Read(in, "nominal_reveal", q.nominal_reveal);
    Read(in, "nominal_opposite", q.nominal_opposite);
    Read(in, "sill_height", q.sill_height);
    Read(in, "head_height", q.head_height);
}

void ReadSkylight(const Json::Value& in, TSkylightQuantitiesHolder& q)
{
    Read(in, "width", q.width);
    Read(in, "height", q.height);
    Read(in, "surface", q.surface);
    Read(in, "volume", q.volume);
    Read(in, "sill_height", q.sill_height);
    Read(in, "header_height", q.header_height);
}

void ReadBeam(const Json::Value& in, TBeamQuantitiesHolder& q)
{
    Read(in, "volume", q.volume);
    Read(in, "length", q.length);
    Read(in, "top_surface", q.top_surface);
    Read(in, "bottom_surface", q.bottom_surface);
    Read(in, "left_surface", q.left_surface);
    Read(in, "right_surface", q.right_surface);
    Read(in, "ends_surface", q.ends_surface);
}

void ReadColumn(const Json::Value& in, TColumnQuantitiesHolder& q)
{
    Read(in, "area", q.area);
    Read(in, "extent", q.extent);
}

void ReadObject(const Json::Value& in, TObjectQuantitiesHolder& q)
{
    Read(in, "surface", q.surface);
    Read(in, "volume", q.volume);
}

// Reads the kind's quantities, then its layers.
template <typename Info, typename Reader>
void ReadQuantities(const Json::Value& in, TElementInfo& info, Reader reader)
{
    // The cast is unchecked: the record must really be of type Info, which the switch below
    // derives from header.type alone.
    auto& quantities = static_cast<Info&>(info).quantities;
    reader(in, quantities);
    ReadLayers(in, quantities);
}

// A new kind needs a case here that pairs its record type with a reader for its quantities. Zones
// have none, so a zone element with "quantities" fails the test when that flag is set.
void ReadQuantities(const Json::Value& in, TElementInfo& info)
{
    switch (info.header.type) {
    case EElementWall: return ReadQuantities<TWallInfo>(in, info, ReadWall);
    case EElementSlab: return ReadQuantities<TSlabInfo>(in, info, ReadHorizontal);
    case EElementRoof: return ReadQuantities<TRoofInfo>(in, info, ReadHorizontal);
    case EElementShell: return ReadQuantities<TShellInfo>(in, info, ReadHorizontal);
    case EElementDoor: return ReadQuantities<TDoorInfo>(in, info, ReadDoor);
    case EElementWindow: return ReadQuantities<TWindowInfo>(in, info, ReadDoor);
    case EElementOpening: return ReadQuantities<TOpeningInfo>(in, info, ReadDoor);
    case EElementSkylight: return ReadQuantities<TSkylightInfo>(in, info, ReadSkylight);
    case EElementBeam: return ReadQuantities<TBeamInfo>(in, info, ReadBeam);
    case EElementColumn: return ReadQuantities<TColumnInfo>(in, info, ReadColumn);
    case EElementLamp: return ReadQuantities<TLampInfo>(in, info, ReadObject);
    case EElementObject: return ReadQuantities<TObjectInfo>(in, info, ReadObject);
    default: ADD_FAILURE() << "no fixture quantities for kind " << info.header.type;
    }
}

} // namespace

// A part is filled only if its flag is set and the element has the member. With flags 12,
// attributes and quantities are read, and "user_data" and "ifc" are ignored even if present.
void FillFromFixture(const Json::Value& element, int flags, TElementInfo& info)
{
    if ((flags & ElementHandlerBase::FlagAttributes) && element.isMember("attributes"))
        info.GetAttributes().FromJson(element["attributes"]);
    if ((flags & ElementHandlerBase::FlagQuantities) && element.isMember("quantities"))
        ReadQuantities(element["quantities"], info);
    if ((flags & ElementHandlerBase::FlagUserData) && element.isMember("user_data")) {
        const std::string text = element["user_data"].asString();
        // The parser returns 0 on success. EXPECT rather than ASSERT lets the remaining parts be
        // filled after a failure.
        EXPECT_EQ(info.user_data.ReadFromMemory(text.c_str()), 0) << "malformed fixture user data: " << text;
    }
    if ((flags & ElementHandlerBase::FlagIfc) && element.isMember("ifc")) {
        const std::string text = element["ifc"].asString();
        EXPECT_EQ(info.ifc.Parse(text.c_str()), 0) << "malformed fixture IFC data: " << text;
    }
}

// A second call replaces the filler but only the lists of the kinds it names; kinds from the first
// fixture would still be listed, without their content.
void LoadFixture(ElementHandlerDouble& handler, const Json::Value& fixture)
{
    // Shared with the filler, which runs long after this function has returned. Nothing writes to
    // the map once it is loaded, so gets on several threads can read it without a lock.
    auto elements = std::make_shared<std::map<std::string, Json::Value>>();
    for (const std::string& kindName : fixture.getMemberNames()) {
        const TElementType type = ElementTypeFromString(kindName);
        // The failure doesn't stop the loop: the ids of an unknown kind are stored under
        // EElementUnknown.
        EXPECT_NE(type, EElementUnknown) << "unknown element kind " << kindName;
        std::vector<std::string> ids;
        for (const Json::Value& element : fixture[kindName]) {
            // All kinds share one map keyed by id, so ids must be unique across the whole fixture;
            // if a slab and a wall were both "A1", the one read later would supply the content for
            // both.
            ids.push_back(element["id"].asString());
            (*elements)[ids.back()] = element;
        }
        handler.Store(type, std::move(ids));
    }
    handler.SetFiller([elements](int flags, TElementInfo& info) {
        // An id that is not in the fixture leaves the record as the double prepared it.
        const auto found = elements->find(static_cast<const char*>(info.header.id));
        if (found != elements->end())
            FillFromFixture(found->second, flags, info);
    });
}

} // namespace korvex::test
