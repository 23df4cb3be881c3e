/*
 * Builds the two tables that drive the JSON form of elements and attributes: each entry ties a
 * kind's name and type code to functions that convert its data. A caller takes a table from
 * ElementKinds or AttributeKinds, finds an entry with FindKind and calls its dataToJson or
 * dataFromJson, which for a kind with a data block run FieldsToJson or FieldsFromJson over that
 * block. Several element kinds share a block and its field list, so the type code, not the block,
 * tells them apart. The tables are built at first use and stay constant afterwards.
 */
#include "Project/RecordKinds.h"

#include "Project/RecordFields.h"

namespace HostProject {

namespace {

// A kind whose data block is the record's member `block`, with these fields.
template <typename Record, typename Block>
RecordKind<Record> Kind(const char* name, Int32 type, Block Record::*block, std::vector<Field<Block>> fields)
{
    // Both functions hold their own copies of the member pointer and the field list, because they
    // live on in the table after this call has returned. The member pointer names no particular
    // record; it is applied to the record passed at each call.
    return {name, type,
        [block, fields](const Record& record) { return FieldsToJson(fields, record.*block); },
        [block, fields](Record& record, const Json::Value& data) { FieldsFromJson(fields, data, record.*block); }};
}

// A kind without a data block of its own.
template <typename Record>
RecordKind<Record> PlainKind(const char* name, Int32 type)
{
    // Writing gives an empty object rather than null, which is the one form that the reader below
    // accepts.
    return {name, type, [](const Record&) { return Json::Value(Json::objectValue); },
        [](Record&, const Json::Value& data) {
            // An empty array also counts as empty, so the object test is needed besides it. {}
            // passes, while [] and {"width": 1} are refused, just as an unknown field is for a
            // kind with a block.
            if (!data.isObject() || !data.empty())
                throw FieldError("the kind has no data fields");
        }};
}

// The texts in these lists are the JSON member names, so changing one makes JSON with the former
// name fail as an unknown field. A member that the JSON leaves out keeps the value the record
// already has. The order within a list has no effect on reading, since FieldsFromJson searches by
// name.
std::vector<Field<Host::WallData>> WallFields()
{
    using W = Host::WallData;
    // All of these are written whatever the value of structure, so buildingMaterial, composite and
    // profile appear side by side in the JSON of one wall. No field is checked against another on
    // reading.
    return {MakeField("begin", &W::begin), MakeField("end", &W::end), MakeField("thickness", &W::thickness),
        MakeField("endThickness", &W::endThickness), MakeField("height", &W::height),
        MakeField("baseOffset", &W::baseOffset), MakeField("flipped", &W::flipped),
        MakeField("referenceOffset", &W::referenceOffset), MakeField("slant", &W::slant), MakeField("shape", &W::shape),
        MakeField("structure", &W::structure), MakeField("buildingMaterial", &W::buildingMaterial),
        MakeField("composite", &W::composite), MakeField("profile", &W::profile),
        MakeField("contourPen", &W::contourPen), MakeField("contourLineType", &W::contourLineType),
        MakeField("contourPen3D", &W::contourPen3D), MakeField("belowViewLineType", &W::belowViewLineType),
        MakeField("offsetFromOutside", &W::offsetFromOutside), MakeField("topOffset", &W::topOffset),
        MakeField("slantBeta", &W::slantBeta), MakeField("profileType", &W::profileType)};
}

// The slab has one thickness and one level; its outline has no field here, so a member for it in
// the data object is refused.
std::vector<Field<Host::SlabData>> SlabFields()
{
    using S = Host::SlabData;
    return {MakeField("thickness", &S::thickness), MakeField("level", &S::level), MakeField("structure", &S::structure),
        MakeField("buildingMaterial", &S::buildingMaterial), MakeField("composite", &S::composite)};
}

// A column stands at one origin point, unlike walls and beams, which have a begin and an end. Its
// numbers pass through unconverted, so the angle is in JSON in the unit the record uses.
std::vector<Field<Host::ColumnData>> ColumnFields()
{
    using C = Host::ColumnData;
    return {MakeField("origin", &C::origin), MakeField("height", &C::height), MakeField("baseOffset", &C::baseOffset),
        MakeField("width", &C::width), MakeField("depth", &C::depth), MakeField("angle", &C::angle),
        MakeField("slant", &C::slant), MakeField("buildingMaterial", &C::buildingMaterial)};
}

// The beam's vertical position goes by the name level, where walls and columns have baseOffset;
// using the wrong one in JSON is an error, not a silent default.
std::vector<Field<Host::BeamData>> BeamFields()
{
    using B = Host::BeamData;
    return {MakeField("begin", &B::begin), MakeField("end", &B::end), MakeField("level", &B::level),
        MakeField("height", &B::height), MakeField("width", &B::width), MakeField("slant", &B::slant),
        MakeField("buildingMaterial", &B::buildingMaterial)};
}

// Unlike the slab's list this one has shape and angle. The value of shape is only checked to fit
// its type, not to be a shape that exists.
std::vector<Field<Host::RoofData>> RoofFields()
{
    using R = Host::RoofData;
    return {MakeField("shape", &R::shape), MakeField("thickness", &R::thickness), MakeField("level", &R::level),
        MakeField("angle", &R::angle), MakeField("structure", &R::structure),
        MakeField("buildingMaterial", &R::buildingMaterial), MakeField("composite", &R::composite)};
}

// The shell has neither level nor angle, so data copied from a roof is refused until those two
// members are taken out.
std::vector<Field<Host::ShellData>> ShellFields()
{
    using S = Host::ShellData;
    return {MakeField("shape", &S::shape), MakeField("thickness", &S::thickness), MakeField("structure", &S::structure),
        MakeField("buildingMaterial", &S::buildingMaterial), MakeField("composite", &S::composite)};
}

// Windows, doors and skylights share this list, so a field added here enters the JSON of all
// three. The owner is read as a plain value; whether such an element exists is not looked up here.
std::vector<Field<Host::OpeningData>> OpeningFields()
{
    using O = Host::OpeningData;
    return {MakeField("owner", &O::owner), MakeField("libraryPart", &O::libraryPart), MakeField("width", &O::width),
        MakeField("height", &O::height), MakeField("location", &O::location), MakeField("lower", &O::lower),
        MakeField("revealOffset", &O::revealOffset), MakeField("fixPoint", &O::fixPoint),
        MakeField("directionFlipped", &O::directionFlipped), MakeField("ownerKind", &O::ownerKind),
        MakeField("start", &O::start), MakeField("direction", &O::direction), MakeField("angle", &O::angle),
        MakeField("slant", &O::slant), MakeField("hasReveal", &O::hasReveal), MakeField("pen", &O::pen),
        MakeField("material", &O::material), MakeField("verticalDirection", &O::verticalDirection),
        MakeField("placementSetting1", &O::placementSetting1), MakeField("placementSetting2", &O::placementSetting2)};
}

// Objects and lamps share this list. The width and depth are stored beside xRatio and yRatio, and
// reading one pair does not work out the other.
std::vector<Field<Host::ObjectData>> ObjectFields()
{
    using O = Host::ObjectData;
    return {MakeField("position", &O::position), MakeField("angle", &O::angle), MakeField("width", &O::width),
        MakeField("depth", &O::depth), MakeField("height", &O::height), MakeField("libraryPart", &O::libraryPart),
        MakeField("pen", &O::pen), MakeField("lineType", &O::lineType), MakeField("material", &O::material),
        MakeField("offset", &O::offset), MakeField("mirrored", &O::mirrored), MakeField("xRatio", &O::xRatio),
        MakeField("yRatio", &O::yRatio)};
}

// The name and number are separate members, and position is separate from referencePosition:
// setting one in JSON leaves the other as it was.
std::vector<Field<Host::ZoneData>> ZoneFields()
{
    using Z = Host::ZoneData;
    return {MakeField("category", &Z::category), MakeField("name", &Z::name), MakeField("number", &Z::number),
        MakeField("position", &Z::position), MakeField("referencePosition", &Z::referencePosition),
        MakeField("height", &Z::height)};
}

// The three counts are read as plain numbers, and the points and contours they count are not part
// of this block's JSON. Whoever changes a count must keep it in step with them.
std::vector<Field<Host::MeshData>> MeshFields()
{
    using M = Host::MeshData;
    return {MakeField("level", &M::level), MakeField("topMaterial", &M::topMaterial),
        MakeField("coordCount", &M::coordCount), MakeField("contourCount", &M::contourCount),
        MakeField("arcCount", &M::arcCount), MakeField("skirt", &M::skirt), MakeField("skirtLevel", &M::skirtLevel)};
}

// Lines and labels share this list, so a label's data is also just a begin and an end point.
std::vector<Field<Host::LineData>> LineFields()
{
    using L = Host::LineData;
    return {MakeField("begin", &L::begin), MakeField("end", &L::end)};
}

// Arcs and circles share this list, so a circle's JSON also has beginAngle and endAngle.
std::vector<Field<Host::ArcData>> ArcFields()
{
    using A = Host::ArcData;
    return {MakeField("origin", &A::origin), MakeField("radius", &A::radius), MakeField("beginAngle", &A::beginAngle),
        MakeField("endAngle", &A::endAngle)};
}

// Only place, angle and size are fields here; the wording of the text is not, and a member for it
// would be refused.
std::vector<Field<Host::TextData>> TextFields()
{
    using T = Host::TextData;
    return {MakeField("location", &T::location), MakeField("angle", &T::angle), MakeField("width", &T::width),
        MakeField("height", &T::height)};
}

// Drawings and pictures share this list.
std::vector<Field<Host::FrameData>> FrameFields()
{
    using F = Host::FrameData;
    return {MakeField("position", &F::position), MakeField("frameLow", &F::frameLow),
        MakeField("frameHigh", &F::frameHigh), MakeField("angle", &F::angle)};
}

// Cameras share this list with the curtain wall and its segments and frames, so their data is one
// position and one angle.
std::vector<Field<Host::PlacedData>> PlacedFields()
{
    using P = Host::PlacedData;
    return {MakeField("position", &P::position), MakeField("angle", &P::angle)};
}

std::vector<ElementKind> MakeElementKinds()
{
    // FindKind returns the first match, so each name and each type code may stand here only once;
    // a second entry with the same one would not be found by it. The block given must be the one
    // that the type uses: a door and a window both go to opening, a lamp to object and a label to
    // line.
    return {Kind("wall", Host::WallElement, &API_Element::wall, WallFields()),
        Kind("column", Host::ColumnElement, &API_Element::column, ColumnFields()),
        Kind("beam", Host::BeamElement, &API_Element::beam, BeamFields()),
        Kind("window", Host::WindowElement, &API_Element::opening, OpeningFields()),
        Kind("door", Host::DoorElement, &API_Element::opening, OpeningFields()),
        Kind("object", Host::ObjectElement, &API_Element::object, ObjectFields()),
        Kind("lamp", Host::LampElement, &API_Element::object, ObjectFields()),
        Kind("slab", Host::SlabElement, &API_Element::slab, SlabFields()),
        Kind("roof", Host::RoofElement, &API_Element::roof, RoofFields()),
        Kind("mesh", Host::MeshElement, &API_Element::mesh, MeshFields()),
        Kind("zone", Host::ZoneElement, &API_Element::zone, ZoneFields()),
        Kind("shell", Host::ShellElement, &API_Element::shell, ShellFields()),
        Kind("skylight", Host::SkylightElement, &API_Element::opening, OpeningFields()),
        Kind("text", Host::TextElement, &API_Element::text, TextFields()),
        Kind("label", Host::LabelElement, &API_Element::line, LineFields()),
        Kind("line", Host::LineElement, &API_Element::line, LineFields()),
        Kind("arc", Host::ArcElement, &API_Element::arc, ArcFields()),
        Kind("circle", Host::CircleElement, &API_Element::arc, ArcFields()),
        Kind("camera", Host::CameraElement, &API_Element::placed, PlacedFields()),
        Kind("drawing", Host::DrawingElement, &API_Element::frame, FrameFields()),
        Kind("picture", Host::PictureElement, &API_Element::frame, FrameFields()),
        Kind("curtainWall", Host::CurtainWallElement, &API_Element::placed, PlacedFields()),
        Kind("curtainWallSegment", Host::CurtainWallSegmentElement, &API_Element::placed, PlacedFields()),
        Kind("curtainWallFrame", Host::CurtainWallFrameElement, &API_Element::placed, PlacedFields())};
}

// As with the elements, names and type codes must be unique for FindKind. A kind moves from
// PlainKind to Kind when it gets fields, and from then on its reader accepts those members instead
// of only an empty object.
std::vector<AttributeKind> MakeAttributeKinds()
{
    using namespace Host;
    // Kind deduces the record and the block from the member pointer. PlainKind has no such
    // argument, so its record type must be written out.
    return {Kind("pen", PenAttribute, &API_Attribute::pen,
                std::vector<Field<PenData>>{MakeField("color", &PenData::color), MakeField("width", &PenData::width)}),
        Kind("layer", LayerAttribute, &API_Attribute::layer,
            std::vector<Field<LayerData>>{MakeField("connectionClass", &LayerData::connectionClass)}),
        Kind("lineType", LineTypeAttribute, &API_Attribute::lineType,
            std::vector<Field<LineTypeData>>{MakeField("kind", &LineTypeData::kind), MakeField("period", &LineTypeData::period)}),
        Kind("fill", FillAttribute, &API_Attribute::fill, std::vector<Field<FillData>>{MakeField("kind", &FillData::kind)}),
        Kind("composite", CompositeAttribute, &API_Attribute::composite,
            std::vector<Field<CompositeData>>{MakeField("usage", &CompositeData::usage)}),
        Kind("material", MaterialAttribute, &API_Attribute::material,
            std::vector<Field<MaterialData>>{MakeField("surface", &MaterialData::surface),
                MakeField("fill", &MaterialData::fill), MakeField("textureName", &MaterialData::textureName),
                MakeField("texturePath", &MaterialData::texturePath), MakeField("textureFlags", &MaterialData::textureFlags),
                MakeField("textureSizeX", &MaterialData::textureSizeX),
                MakeField("textureSizeY", &MaterialData::textureSizeY),
                MakeField("textureRotation", &MaterialData::textureRotation)}),
        PlainKind<API_Attribute>("city", CityAttribute),
        PlainKind<API_Attribute>("layerCombination", LayerCombinationAttribute),
        Kind("zoneCategory", ZoneCategoryAttribute, &API_Attribute::zoneCategory,
            std::vector<Field<ZoneCategoryData>>{MakeField("code", &ZoneCategoryData::code),
                MakeField("stampName", &ZoneCategoryData::stampName), MakeField("color", &ZoneCategoryData::color)}),
        PlainKind<API_Attribute>("font", FontAttribute),
        Kind("profile", ProfileAttribute, &API_Attribute::profile,
            std::vector<Field<ProfileData>>{MakeField("usage", &ProfileData::usage)}),
        PlainKind<API_Attribute>("penTable", PenTableAttribute),
        PlainKind<API_Attribute>("dimensionPreference", DimensionPreferenceAttribute),
        Kind("buildingMaterial", BuildingMaterialAttribute, &API_Attribute::buildingMaterial,
            std::vector<Field<BuildingMaterialData>>{MakeField("fill", &BuildingMaterialData::fill),
                MakeField("material", &BuildingMaterialData::material), MakeField("cutPen", &BuildingMaterialData::cutPen),
                MakeField("connectionPriority", &BuildingMaterialData::connectionPriority),
                MakeField("density", &BuildingMaterialData::density),
                MakeField("heatCapacity", &BuildingMaterialData::heatCapacity),
                MakeField("thermalConductivity", &BuildingMaterialData::thermalConductivity)})};
}

} // namespace

// The table lives until the program ends and does not change, so pointers that FindKind returns
// into it can be kept.
const std::vector<ElementKind>& ElementKinds()
{
    // A local static is built once, at the first call, even when several threads make it together,
    // and does not depend on the start-up order of other globals.
    static const std::vector<ElementKind> kinds = MakeElementKinds();
    return kinds;
}

const std::vector<AttributeKind>& AttributeKinds()
{
    // Built at the first call, independently of the element table.
    static const std::vector<AttributeKind> kinds = MakeAttributeKinds();
    return kinds;
}

} // namespace HostProject
