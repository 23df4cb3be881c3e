/*
 * Lists the elements of one kind, reads the build-up and the 3D bodies of each, and appends one
 * shape per body to the model. The element's kind decides the normal, the thickness and the
 * condition flags. Its structure then decides the layers: a basic structure gives one, a composite
 * gives one per skin, and other structures take the shapes out again. The material and composite
 * indices are gathered in the caller's lists along with the layers, repeats included.
 */
#include "Exports/ThermalShapes.h"

#include "ACUtils.h"
#include "Api/AttributeTypes.h"
#include "Api/ElementTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "GS/Array.h"
#include "Thermal/GeometryConvertorInput.h"

namespace {

// Leaves room for a million positions per type before the ids of two types could meet: the wall
// (type 1) at position 5 gets 1000005, the slab (type 8) at position 0 gets 8000000.
constexpr Int32 kWallIdFactor = 1000000;

// What the thermal model takes of an element, by its kind.
struct ElementBuildUp {
    Point3DKX normal{0.0, 0.0, 1.0};
    double thickness = 0.0;
    Int16 buildingMaterial = 0;
    // Stays 0 for beams and columns, which are given no composite below; the value also ends up as
    // the shape's conditions id.
    Int16 composite = 0;
    Int32 structure = Host::BasicStructure;
    bool isSlab = false;
    bool hasConditions = false;
};

// False for a kind the thermal model does not take.
bool ReadBuildUp(Int32 type, const API_Element& element, ElementBuildUp& out)
{
    switch (type) {
    case Host::WallElement:
        // The values are assigned by position, so they have to follow the order of the fields in
        // ElementBuildUp; reordering the fields means changing each case here.
        out = {CACUtils::GetWallNormal(element), element.wall.thickness, element.wall.buildingMaterial,
            element.wall.composite, element.wall.structure, false, true};
        return true;
    case Host::SlabElement:
        // A slab faces straight up whatever its shape, and its slab flag later becomes the shape's
        // inverted conditions.
        out = {{0.0, 0.0, 1.0}, element.slab.thickness, element.slab.buildingMaterial, element.slab.composite,
            element.slab.structure, true, true};
        return true;
    case Host::BeamElement:
        // Beams and columns are taken without thickness and without conditions, so with a basic
        // structure their single layer has a thickness of 0.0.
        out = {{0.0, 0.0, 1.0}, 0.0, element.beam.buildingMaterial, 0, element.beam.structure, false, false};
        return true;
    case Host::ColumnElement:
        out = {{0.0, 0.0, 1.0}, 0.0, element.column.buildingMaterial, 0, element.column.structure, false, false};
        return true;
    default: return false;
    }
}

// The composite's skins, outside first; false when the composite or its
// definition cannot be read.
bool ReadCompositeSkins(Int16 index, std::vector<Host::CompositeSkin>& skins)
{
    API_Attribute composite{};
    composite.header.type = Host::CompositeAttribute;
    composite.header.index = index;
    if (ACAPI_Attribute_Get(&composite) != NoError)
        return false;
    API_AttributeDefExt definition{};
    if (ACAPI_Attribute_GetDefExt(Host::CompositeAttribute, index, &definition) != NoError) {
        // Each way out after the definition was requested has to dispose of its handles, the
        // failing one included.
        ACAPI_DisposeAttrDefsHdlsExt(&definition);
        return false;
    }
    skins.clear();
    // The count comes from the attribute and the skins from its definition, which is why both are
    // read. Without a skins handle the list stays empty and the result is still true.
    for (Int16 skin = 0; definition.skins != nullptr && skin < composite.composite.skinCount; ++skin)
        skins.push_back((*definition.skins)[skin]);
    ACAPI_DisposeAttrDefsHdlsExt(&definition);
    return true;
}

// Layers of a composite structure, shape by shape; a composite that cannot be
// read leaves this and the following new shapes without layers.
void AddCompositeLayers(const ElementBuildUp& buildUp, std::vector<Shape3DP>& shapes, std::size_t first,
    std::vector<int32_t>& buildingMaterials, std::vector<int32_t>& composites)
{
    // The composite is read anew for each shape. With 3 skins and an element of 2 bodies, each
    // shape gets 3 layers, the materials list grows by 6 entries and the composites list by 2.
    for (std::size_t index = first; index < shapes.size(); ++index) {
        std::vector<Host::CompositeSkin> skins;
        if (!ReadCompositeSkins(buildUp.composite, skins))
            return;
        for (const Host::CompositeSkin& skin : skins) {
            shapes[index].layers.push_back({skin.thickness, skin.buildingMaterial});
            buildingMaterials.push_back(skin.buildingMaterial);
        }
        composites.push_back(buildUp.composite);
    }
}

void CollectElement(Int32 type, Int32 position, const API_Guid& guid, GeometryConvertorInput& model,
    std::vector<int32_t>& buildingMaterials, std::vector<int32_t>& composites)
{
    API_Element element{};
    element.header.type = type;
    element.header.guid = guid;
    ElementBuildUp buildUp;
    // Both checks come before any shape is made, so an element that is refused here leaves the
    // model and the lists as they were.
    if (ACAPI_Element_Get(&element, 0) != NoError || !ReadBuildUp(type, element, buildUp))
        return;
    // Shapes before this index belong to earlier elements; the loops below start from it so that
    // they touch only the new ones.
    const std::size_t first = model.shapes.size();
    ConvertElementToShapes(guid, model.shapes);
    for (std::size_t index = first; index < model.shapes.size(); ++index) {
        Shape3DP& shape = model.shapes[index];
        shape.outside_normal = buildUp.normal;
        shape.has_conditions = buildUp.hasConditions;
        shape.inverted_conditions = buildUp.isSlab;
        shape.wall_id = type * kWallIdFactor + position;
        shape.conditions_id = buildUp.composite;
    }
    switch (buildUp.structure) {
    case Host::CompositeStructure:
        AddCompositeLayers(buildUp, model.shapes, first, buildingMaterials, composites);
        break;
    case Host::BasicStructure:
        for (std::size_t index = first; index < model.shapes.size(); ++index) {
            model.shapes[index].layers.push_back({buildUp.thickness, buildUp.buildingMaterial});
            buildingMaterials.push_back(buildUp.buildingMaterial);
        }
        break;
    // Cutting the list back to its earlier length undoes the conversion above, for structures
    // whose layers are not read.
    default: model.shapes.resize(first); break;
    }
}

} // namespace

void CollectThermalShapes(Int32 elementType, GeometryConvertorInput& model, std::vector<int32_t>& buildingMaterials,
    std::vector<int32_t>& composites)
{
    // These kinds have to agree with the cases of ReadBuildUp: a new kind must be added in both
    // places, or its elements are turned away at one of them.
    const bool taken = elementType == Host::WallElement || elementType == Host::SlabElement ||
        elementType == Host::BeamElement || elementType == Host::ColumnElement;
    if (!taken)
        return;
    GS::Array<API_Guid> guids;
    if (ACAPI_Element_GetElemList(elementType, &guids, 0, 0, API_Guid{}) != NoError)
        return;
    // Skipped elements still use up their position, so they leave gaps in the wall ids and do not
    // shift the ids of those after them.
    for (UInt32 position = 0; position < guids.GetSize(); ++position)
        CollectElement(elementType, static_cast<Int32>(position), guids[position], model, buildingMaterials, composites);
}

GSErrCode ConvertElementToShapes(const API_Guid& guid, std::vector<Shape3DP>& shapes)
{
    std::vector<Shape3D> gathered;
    const GSErrCode error = CACUtils::GatherElementGeometry(guid, gathered, nullptr);
    // The error is handed back only after this loop, so bodies gathered before a failure are still
    // appended.
    for (Shape3D& shape : gathered) {
        Shape3DP converted;
        // Assigning through the base fills the geometry alone; normal, flags, ids and layers keep
        // their initial values until CollectElement sets them.
        static_cast<Shape3D&>(converted) = std::move(shape);
        shapes.push_back(std::move(converted));
    }
    return error;
}
