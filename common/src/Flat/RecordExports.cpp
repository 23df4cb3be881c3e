// The element-record accessors: each kind's attributes, placement and quantities
// copied to and from the host's records, the appends to the lists inside a
// record, the shared parts (header, geometry, user data, IFC data), object
// parameters and the string lists of the element handler.
#include <cstddef>
#include <string>
#include <vector>

#include "Diagnostics/exceptions.h"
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
#include "Elements/TZoneInfo.h"
#include "Flat/FlatBorder.h"
#include "Flat/RecordCopy.h"
#include "UserData/ElementSynchronisationInfo.h"

// The host's layouts are the library's: checked here against the library's types.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define KX_CHECK_LIBRARY_SIZE(Record, Library, size) static_assert(sizeof(Library) == size, #Library " size");
#define KX_CHECK_LIBRARY_OFFSET(Record, Library, field, libraryField, offset, kind) \
    static_assert(offsetof(Library, libraryField) == offset, #Library "." #libraryField);
// A library field that moves away from its listed offset stops the build here. Seal in
// RecordCopy.h walks the same offset table, so a field's kind there also decides how TakeIn treats
// the host's bytes: a new id, flag or link field without an entry would be copied in as the host
// wrote it.
KX_FLAT_RECORD_SIZES(KX_CHECK_LIBRARY_SIZE)
KX_FLAT_RECORD_OFFSETS(KX_CHECK_LIBRARY_OFFSET)
#undef KX_CHECK_LIBRARY_SIZE
#undef KX_CHECK_LIBRARY_OFFSET
#pragma GCC diagnostic pop

namespace {

// The record behind the handle as the accessor's kind; another kind is refused.
template <typename Info>
Info& KindOf(TElementInfo& record)
{
    // The pointer form of dynamic_cast yields null on a mismatch, which lets this code throw its
    // own error. A class derived from Info passes as well, and with TElementInfo as Info each kind
    // of record passes, which the header exports rely on.
    auto* found = dynamic_cast<Info*>(&record);
    if (found == nullptr)
        throw KXException(Flat::BadArgumentCode, "Element record of another kind");
    return *found;
}

template <typename Info, typename Body>
void OnRecord(const char* exportName, KXElementRecord* record, Body&& body)
{
    Flat::OnHandleVoid<TElementInfo>(exportName, record, [&](TElementInfo& found) { body(KindOf<Info>(found)); });
}

// The part's own data: the zone's placement crosses as its head.
template <typename Part, typename Record>
void GivePart(const Part& part, Record* out)
{
    // The non-template overloads for TSkylightPlacement and TZonePlacement win over this template
    // when the arguments match equally well. They must stay declared before the accessors are
    // expanded, or those kinds would end up here.
    Flat::GiveOut(part, out);
}

// Writes the host's record over a part. The current part serves as the pattern for the seal, so
// its link fields survive the assignment. TakeIn throws on null before anything is assigned, which
// leaves the part as it was.
template <typename Part, typename Record>
void TakePart(Part& part, const Record* in)
{
    part = Flat::TakeIn(in, static_cast<const Part&>(part));
}

// The skylight has no placement data of its own.
void GivePart(const TSkylightPlacement&, void*)
{
}

// The pointer is ignored, so even null is accepted here. The two empty overloads let the accessor
// macro serve the skylight in the same form as the other kinds.
void TakePart(TSkylightPlacement&, const void*)
{
}

// Builds the record member by member, because TZonePlacement holds vectors and GiveOut demands a
// trivially copyable part. The order of the initialisers has to follow the members of
// KXZonePlacement. The handle in front is of the type the ZonePlacement_Add functions take, so a
// host reads the placement first and then appends through it.
void GivePart(const TZonePlacement& placement, KXZonePlacement* out)
{
    if (out == nullptr)
        throw KXException(Flat::BadArgumentCode, "No record to fill");
    *out = KXZonePlacement{Flat::HandleOf<KXZonePlacementLists>(placement.self_link), placement.pos_x,
        placement.pos_y, placement.refPos_x, placement.refPos_y};
}

// Only the four scalars: the lists stay the record's.
void TakePart(TZonePlacement& placement, const KXZonePlacement* in)
{
    if (in == nullptr)
        throw KXException(Flat::BadArgumentCode, "No record given");
    // The handle inside the host's record is not read, so a changed or null one has no effect on
    // the zone.
    placement.pos_x = in->pos_x;
    placement.pos_y = in->pos_y;
    placement.refPos_x = in->refPos_x;
    placement.refPos_y = in->refPos_y;
}

// Appends a sealed copy of the host's item to a list inside a record.
template <typename Item, typename List, typename Record>
Item& AppendTo(List* list, const Record* item, std::vector<Item>& (*items)(List&))
{
    if (list == nullptr)
        throw KXException(Flat::BadArgumentCode, "No list given");
    std::vector<Item>& target = items(*list);
    // A new item has no earlier state to keep, so the seal takes the link fields from a
    // default-made Item. TakeIn runs before push_back, so a null item throws and the list does not
    // grow.
    target.push_back(Flat::TakeIn(item, Item()));
    // The reference holds only until the next append, as a growing vector may move its items.
    return target.back();
}

// For handles that stand for the vector itself. Exports that reach a list through a larger object
// call AppendTo directly, with a function that picks the member.
template <typename Item, typename Handle, typename Record>
void AppendItem(const char* exportName, Handle* list, const Record* item)
{
    Flat::GuardVoid(exportName, [&]() {
        // The plus sign turns the lambda below into a plain function pointer. Without it template
        // deduction fails, since a lambda object does not match a pointer parameter whose type is
        // still to be deduced.
        AppendTo<Item>(Flat::ObjectOf<std::vector<Item>>(list), item,
            +[](std::vector<Item>& found) -> std::vector<Item>& { return found; });
    });
}

} // namespace

// Defines six exports for one kind; Wall, for example, gives WallInfo_GetAttributes and its five
// companions, and the same text is passed on as the export name. The casts settle which type
// crosses the border: where the member's class derives from the named part, only that base is
// copied, and what the derived class adds stays with the record.
#define KX_DEFINE_KIND_ACCESSORS(Kind, Info, AttributesRecord, Attributes, PlacementRecord, Placement, \
    QuantitiesRecord, Quantities) \
    void Kind##Info_GetAttributes(KXElementRecord* record, AttributesRecord* out) \
    { \
        OnRecord<Info>(#Kind "Info_GetAttributes", record, \
            [out](Info& info) { GivePart(static_cast<const Attributes&>(info.attributes), out); }); \
    } \
    void Kind##Info_SetAttributes(KXElementRecord* record, const AttributesRecord* in) \
    { \
        OnRecord<Info>(#Kind "Info_SetAttributes", record, \
            [in](Info& info) { TakePart(static_cast<Attributes&>(info.attributes), in); }); \
    } \
    void Kind##Info_GetPlacement(KXElementRecord* record, PlacementRecord* out) \
    { \
        OnRecord<Info>(#Kind "Info_GetPlacement", record, \
            [out](Info& info) { GivePart(static_cast<const Placement&>(info.placement), out); }); \
    } \
    void Kind##Info_SetPlacement(KXElementRecord* record, const PlacementRecord* in) \
    { \
        OnRecord<Info>(#Kind "Info_SetPlacement", record, \
            [in](Info& info) { TakePart(static_cast<Placement&>(info.placement), in); }); \
    } \
    void Kind##Info_GetQuantities(KXElementRecord* record, QuantitiesRecord* out) \
    { \
        OnRecord<Info>(#Kind "Info_GetQuantities", record, \
            [out](Info& info) { GivePart(static_cast<const Quantities&>(info.quantities), out); }); \
    } \
    void Kind##Info_SetQuantities(KXElementRecord* record, const QuantitiesRecord* in) \
    { \
        OnRecord<Info>(#Kind "Info_SetQuantities", record, \
            [in](Info& info) { TakePart(static_cast<Quantities&>(info.quantities), in); }); \
    }

// Some kinds share records: Slab, Roof and Shell use one quantities type, Window takes the door's
// records throughout, and Opening takes the door's quantities. A change to a shared record
// therefore reaches several kinds. Skylight names void as its placement record, which leads to the
// empty overloads.
KX_DEFINE_KIND_ACCESSORS(Wall, TWallInfo, KXWallAttributes, TWallAttributes, KXWallPlacement, TWallPlacement,
    KXWallQuantities, TWallQuantities)
KX_DEFINE_KIND_ACCESSORS(Slab, TSlabInfo, KXSlabAttributes, TSlabAttributes, KXLinkedPlacement, TSlabPlacement,
    KXHorizontalQuantities, THorizontalStructureQuantities)
KX_DEFINE_KIND_ACCESSORS(Roof, TRoofInfo, KXRoofAttributes, TRoofAttributes, KXLinkedPlacement, TRoofPlacement,
    KXHorizontalQuantities, THorizontalStructureQuantities)
KX_DEFINE_KIND_ACCESSORS(Shell, TShellInfo, KXShellAttributes, TShellAttributes, KXLinkedPlacement,
    TShellPlacement, KXHorizontalQuantities, THorizontalStructureQuantities)
KX_DEFINE_KIND_ACCESSORS(Column, TColumnInfo, KXColumnAttributes, TColumnAttributes, KXLinkedPlacement,
    TColumnPlacement, KXColumnQuantities, TColumnQuantities)
KX_DEFINE_KIND_ACCESSORS(Beam, TBeamInfo, KXBeamAttributes, TBeamAttributes, KXLinkedPlacement, TBeamPlacement,
    KXBeamQuantities, TBeamQuantities)
KX_DEFINE_KIND_ACCESSORS(Door, TDoorInfo, KXDoorAttributes, TDoorAttributes, KXDoorPlacement, TDoorPlacement,
    KXDoorQuantities, TDoorQuantities)
KX_DEFINE_KIND_ACCESSORS(Window, TWindowInfo, KXDoorAttributes, TDoorAttributes, KXDoorPlacement, TDoorPlacement,
    KXDoorQuantities, TDoorQuantities)
KX_DEFINE_KIND_ACCESSORS(Skylight, TSkylightInfo, KXSkylightAttributes, TSkylightAttributes, void,
    TSkylightPlacement, KXSkylightQuantities, TSkylightQuantities)
KX_DEFINE_KIND_ACCESSORS(Lamp, TLampInfo, KXLampAttributes, TLampAttributes, KXLinkedPlacement, TLampPlacement,
    KXObjectQuantities, TObjectQuantities)
KX_DEFINE_KIND_ACCESSORS(Object, TObjectInfo, KXObjectAttributes, TObjectAttributes, KXObjectPlacement,
    TObjectPlacement, KXObjectQuantities, TObjectQuantities)
KX_DEFINE_KIND_ACCESSORS(Opening, TOpeningInfo, KXOpeningAttributes, TOpeningAttributes, KXOpeningPlacement,
    TOpeningPlacement, KXDoorQuantities, TDoorQuantities)
KX_DEFINE_KIND_ACCESSORS(Zone, TZoneInfo, KXZoneAttributes, TZoneAttributes, KXZonePlacement, TZonePlacement,
    KXZoneQuantities, TZoneQuantities)
#undef KX_DEFINE_KIND_ACCESSORS

void BeamInfo_AddAttributesSegment(KXSegmentList* segments, const KXBeamSegmentAttributes* segment)
{
    // The four segment exports take the same KXSegmentList type, and the export called decides
    // which vector the handle is read as. The handle must therefore belong to a list of that
    // export's segment type.
    AppendItem<TBeamSegmentAttributes>("BeamInfo_AddAttributesSegment", segments, segment);
}

void BeamInfo_AddQuantitiesSegment(KXSegmentList* segments, const KXBeamSegmentQuantity* segment)
{
    AppendItem<TBeamSegmentQuantity>("BeamInfo_AddQuantitiesSegment", segments, segment);
}

void ColumnInfo_AddAttributeSegment(KXSegmentList* segments, const KXColumnSegmentAttributes* segment)
{
    AppendItem<TColumnSegmentAttributes>("ColumnInfo_AddAttributeSegment", segments, segment);
}

void ColumnInfo_AddQuantitySegment(KXSegmentList* segments, const KXColumnSegmentQuantity* segment)
{
    AppendItem<TColumnSegmentQuantity>("ColumnInfo_AddQuantitySegment", segments, segment);
}

KXLayerQuantity* TCompositeQuantities_AddLayer(KXLayerList* layers, const KXLayerQuantity* layer)
{
    // The result refers to the stored layer, not to the host's own record. Another append to the
    // same list may move the layers, so the result should be used before the next layer is added.
    return Flat::Guard("TCompositeQuantities_AddLayer", static_cast<KXLayerQuantity*>(nullptr), [&]() {
        TLayerQuantity& added = AppendTo<TLayerQuantity>(Flat::ObjectOf<TCompositeQuantities>(layers), layer,
            +[](TCompositeQuantities& found) -> std::vector<TLayerQuantity>& { return found.layers; });
        return Flat::HandleOf<KXLayerQuantity>(&added);
    });
}

void TElementPlacement_AddRelation(KXPlacementRelations* relations, const KXPlacementRelation* relation)
{
    Flat::GuardVoid("TElementPlacement_AddRelation", [&]() {
        AppendTo<TPlacementRelation>(Flat::ObjectOf<TElementPlacement>(relations),
            relation, +[](TElementPlacement& found) -> std::vector<TPlacementRelation>& { return found.relations; });
    });
}

// The handle stands for the whole TZonePlacement, not for a single list. This export and the two
// after it each fill a different member of it.
void ZonePlacement_AddRelatedWallPart(KXZonePlacementLists* zone, const KXZoneWallPart* part)
{
    Flat::GuardVoid("ZonePlacement_AddRelatedWallPart", [&]() {
        AppendTo<TZoneWallPart>(Flat::ObjectOf<TZonePlacement>(zone), part,
            +[](TZonePlacement& found) -> std::vector<TZoneWallPart>& { return found.wall_parts; });
    });
}

void ZonePlacement_AddRelatedBeamPart(KXZonePlacementLists* zone, const KXZoneBeamPart* part)
{
    Flat::GuardVoid("ZonePlacement_AddRelatedBeamPart", [&]() {
        AppendTo<TZoneBeamPart>(Flat::ObjectOf<TZonePlacement>(zone), part,
            +[](TZonePlacement& found) -> std::vector<TZoneBeamPart>& { return found.beam_parts; });
    });
}

void ZonePlacement_AddRelatedElement(KXZonePlacementLists* zone, int type, const char* id)
{
    Flat::OnHandleVoid<TZonePlacement>("ZonePlacement_AddRelatedElement", zone, [type, id](TZonePlacement& found) {
        // A null id is stored as an empty one. Ids are grouped by element type and appended
        // without a search, so giving the same id twice for a type stores it twice.
        const TStringId element(std::string(id != nullptr ? id : ""));
        found.related[static_cast<TElementType>(type)].push_back(element);
    });
}

void TElementInfo_GetHeader(KXElementRecord* record, KXElementHeader* out)
{
    OnRecord<TElementInfo>("TElementInfo_GetHeader", record,
        [out](TElementInfo& info) { Flat::GiveOut(info.header, out); });
}

void TElementInfo_SetHeader(KXElementRecord* record, const KXElementHeader* in)
{
    OnRecord<TElementInfo>("TElementInfo_SetHeader", record,
        [in](TElementInfo& info) { info.header = Flat::TakeIn(in, info.header); });
}

// Hands out the address of a member, not a copy: changes made through the handle land in the
// record, and the handle is good only as long as the record lives. The same holds for the user
// data and IFC handles below.
KXGeometry* TElementInfo_GetGeometry(KXElementRecord* record)
{
    return Flat::OnHandle<TElementInfo>("TElementInfo_GetGeometry", record, static_cast<KXGeometry*>(nullptr),
        [](TElementInfo& info) { return Flat::HandleOf<KXGeometry>(&info.geometry); });
}

KXUserData* TElementInfo_GetUserData(KXElementRecord* record)
{
    return Flat::OnHandle<TElementInfo>("TElementInfo_GetUserData", record, static_cast<KXUserData*>(nullptr),
        [](TElementInfo& info) { return Flat::HandleOf<KXUserData>(&info.user_data); });
}

KXIfcData* TElementInfo_GetIFC(KXElementRecord* record)
{
    return Flat::OnHandle<TElementInfo>("TElementInfo_GetIFC", record, static_cast<KXIfcData*>(nullptr),
        [](TElementInfo& info) { return Flat::HandleOf<KXIfcData>(&info.ifc); });
}

void Geometry_GetNormal(KXGeometry* geometry, KXPoint3D* out)
{
    Flat::OnHandleVoid<TElementGeometry>("Geometry_GetNormal", geometry,
        [out](TElementGeometry& found) { Flat::GiveOut(found.outside_normal, out); });
}

void Geometry_SetNormal(KXGeometry* geometry, const KXPoint3D* normal)
{
    Flat::OnHandleVoid<TElementGeometry>("Geometry_SetNormal", geometry,
        [normal](TElementGeometry& found) { found.outside_normal = Flat::TakeIn(normal, found.outside_normal); });
}

void Geometry_AddShape(KXGeometry* geometry, KXShape3D* shape)
{
    Flat::OnHandleVoid<TElementGeometry>("Geometry_AddShape", geometry, [shape](TElementGeometry& found) {
        if (shape == nullptr)
            throw KXException(Flat::BadArgumentCode, "No shape given");
        // push_back stores a copy of the shape, so this call takes no ownership of the host's
        // handle.
        found.shapes.push_back(*Flat::ObjectOf<Shape3D>(shape));
    });
}

int Geometry_GetShapesCount(KXGeometry* geometry)
{
    return Flat::OnHandle<TElementGeometry>("Geometry_GetShapesCount", geometry, Flat::FailedInt,
        [](TElementGeometry& found) { return static_cast<int>(found.shapes.size()); });
}

KXShape3D* Geometry_GetShape(KXGeometry* geometry, int index)
{
    return Flat::OnHandle<TElementGeometry>("Geometry_GetShape", geometry, static_cast<KXShape3D*>(nullptr),
        [index](TElementGeometry& found) {
            return Flat::ItemAt<KXShape3D>("Geometry_GetShape", found.shapes, index);
        });
}

// Parameters and their values are stored apart: records go here, real values into doubles, and
// strings through AddStringParam. An index into one of them says nothing about the others.
void ObjectParameters_AddParameter(KXParameters* parameters, const KXParameterRecord* entry)
{
    Flat::GuardVoid("ObjectParameters_AddParameter", [&]() {
        AppendTo<TParameterRecord>(Flat::ObjectOf<TParametersStorage>(parameters),
            entry, +[](TParametersStorage& found) -> std::vector<TParameterRecord>& { return found.records; });
    });
}

int ObjectParameters_AddRealValue(KXParameters* parameters, double value)
{
    return Flat::OnHandle<TParametersStorage>("ObjectParameters_AddRealValue", parameters, Flat::FailedInt,
        [value](TParametersStorage& found) {
            found.doubles.push_back(value);
            // The new value's position, taken after the append: with 3 values already stored the
            // size becomes 4 and the result is 3. ObjectParameters_GetRealValue takes this same
            // index.
            return static_cast<int>(found.doubles.size() - 1);
        });
}

int ObjectParameters_AddStringValue(KXParameters* parameters, const char16_t* text)
{
    return Flat::OnHandle<TParametersStorage>("ObjectParameters_AddStringValue", parameters, Flat::FailedInt,
        [text](TParametersStorage& found) { return found.AddStringParam(Flat::WideOf(text)); });
}

int ObjectParameters_GetParametersCount(KXParameters* parameters)
{
    return Flat::OnHandle<TParametersStorage>("ObjectParameters_GetParametersCount", parameters, Flat::FailedInt,
        [](TParametersStorage& found) { return static_cast<int>(found.records.size()); });
}

void ObjectParameters_GetParameter(KXParameters* parameters, int index, KXParameterRecord* out)
{
    Flat::OnHandleVoid<TParametersStorage>("ObjectParameters_GetParameter", parameters,
        [index, out](TParametersStorage& found) {
            // An index outside the list leaves out untouched, so a host should compare it with
            // ObjectParameters_GetParametersCount first.
            if (!Flat::IndexOutside("ObjectParameters_GetParameter", index, found.records.size()))
                Flat::GiveOut(found.records[static_cast<size_t>(index)], out);
        });
}

KXString ObjectParameters_GetName(KXParameters* parameters, int index)
{
    return Flat::OnHandle<TParametersStorage>("ObjectParameters_GetName", parameters, KXString(nullptr),
        [index](TParametersStorage& found) -> KXString {
            if (Flat::IndexOutside("ObjectParameters_GetName", index, found.records.size()))
                return nullptr;
            return Flat::NewKXStringOfUtf8(static_cast<const char*>(found.records[static_cast<size_t>(index)].name));
        });
}

double ObjectParameters_GetRealValue(KXParameters* parameters, int index)
{
    return Flat::OnHandle<TParametersStorage>("ObjectParameters_GetRealValue", parameters, 0.0,
        [index](TParametersStorage& found) {
            // The index counts the stored real values, not the parameters. Outside the range the
            // answer is 0.0, which may also be a stored value.
            if (Flat::IndexOutside("ObjectParameters_GetRealValue", index, found.doubles.size()))
                return 0.0;
            return found.doubles[static_cast<size_t>(index)];
        });
}

KXString ObjectParameters_GetStringValue(KXParameters* parameters, int index)
{
    return Flat::OnHandle<TParametersStorage>("ObjectParameters_GetStringValue", parameters, KXString(nullptr),
        [index](TParametersStorage& found) { return Flat::NewKXString(found.GetStringParam(index)); });
}

// The list holds UTF-8: the host's UTF-16 text is converted here on the way in, and
// StringVector_Get makes its result from the UTF-8 bytes.
void StringVector_Append(KXStringList* list, const char16_t* text)
{
    Flat::OnHandleVoid<std::vector<std::string>>("StringVector_Append", list,
        [text](std::vector<std::string>& found) { found.push_back(Flat::Utf8Of(text)); });
}

int StringVector_GetSize(KXStringList* list)
{
    return Flat::OnHandle<std::vector<std::string>>("StringVector_GetSize", list, Flat::FailedInt,
        [](std::vector<std::string>& found) { return static_cast<int>(found.size()); });
}

KXString StringVector_Get(KXStringList* list, int index)
{
    return Flat::OnHandle<std::vector<std::string>>("StringVector_Get", list, KXString(nullptr),
        [index](std::vector<std::string>& found) -> KXString {
            if (Flat::IndexOutside("StringVector_Get", index, found.size()))
                return nullptr;
            const std::string& text = found[static_cast<size_t>(index)];
            // An empty text and an index outside the list both give null. In a list of "a" and an
            // empty text, index 1 and index 2 both return null, and StringVector_GetSize, here 2,
            // tells them apart.
            return text.empty() ? nullptr : Flat::NewKXStringOfUtf8(text);
        });
}
