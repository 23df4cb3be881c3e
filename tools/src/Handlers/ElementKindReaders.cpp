/*
 * Turns the host's record of one element into the add-on's typed record, with a reader for each
 * kind except that doors and windows share one. A reader tests its flags and fills quantities,
 * attributes and placement independently of each other. The memo pointer separates two uses: given
 * a memo, the library part readers borrow it; given null, they fetch their own from the host and
 * dispose of it. ReadFavoriteRecord takes the first path, so a favourite gets neither quantities
 * nor wall relations. A memo that cannot be fetched throws, while an unanswered library part or
 * relation list leaves its fields as they were.
 */
#include "Handlers/ElementKindReaders.h"

#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "ACUtils.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Diagnostics/exceptions.h"
#include "Elements/TBeamInfo.h"
#include "Elements/TColumnInfo.h"
#include "Elements/TDoorInfo.h"
#include "Elements/TLampInfo.h"
#include "Elements/TObjectInfo.h"
#include "Elements/TRoofInfo.h"
#include "Elements/TShellInfo.h"
#include "Elements/TSkylightInfo.h"
#include "Elements/TSlabInfo.h"
#include "Elements/TWallInfo.h"
#include "Elements/TZoneInfo.h"
#include "GS/Blocks.h"
#include "GS/UniString.h"
#include "Handlers/ElementCommonReader.h"
#include "Handlers/ElementQuantityReaders.h"

namespace {

bool ReaderAsks(int flags, int flag)
{
    return (flags & flag) != 0;
}

// Both conditions are needed: the readers dereference the quantity object right after this test,
// so a request with the flag set but no object must count as not asking.
bool AsksQuantities(int flags, const QuantityData* quantities)
{
    return quantities != nullptr && ReaderAsks(flags, ElementHandlerBase::FlagQuantities);
}

// An override pair's index text: the index when the override is on.
int OverrideIndex(const Host::OverrideIndex& pair)
{
    // Zero stands for "no override" in the record, so an index the host still holds behind a
    // switched-off override does not reach the reader's output.
    return pair.on ? pair.index : 0;
}

// The structure block from the host's structure kind and its three indices.
void SetStructure(TStructureRef& block, Int32 structure, Int16 material, Int16 composite, Int16 profile)
{
    // The three indices are alternatives: the structure kind picks which one becomes the block's
    // id and the other two are ignored. Callers whose element has no composite or no profile
    // therefore pass 0 in that place. For a composite structure with material 7 and composite 12,
    // the id becomes 12. A kind outside the three leaves the block untouched.
    switch (structure) {
    case Host::BasicStructure:
        block.structure_type = TStructureRef::EBasic;
        block.id = material;
        break;
    case Host::CompositeStructure:
        block.structure_type = TStructureRef::EComposite;
        block.id = composite;
        break;
    case Host::ProfileStructure:
        block.structure_type = TStructureRef::EProfile;
        block.id = profile;
        break;
    default: break;
    }
}

// The element's memo with its parameters: the caller's, or read here and
// disposed of when the reader is done.
class ParameterMemo {
public:
    // A given memo is borrowed: the guid is not used, the host is not called and the caller keeps
    // ownership. Otherwise the memo is fetched with the parameters mask.
    ParameterMemo(const API_Guid& guid, const API_ElementMemo* given) : m_memo(given)
    {
        if (m_memo != nullptr)
            return;
        // The throw leaves the constructor before the object is complete, so the destructor does
        // not run and a failed fetch is not disposed of here.
        if (const GSErrCode error = ACAPI_Element_GetMemo(guid, &m_own, Host::MemoParameters); error != NoError)
            throw KXException(error, "Failed to get element parts");
        m_memo = &m_own;
        // Set only after the fetch succeeded; this is what tells the destructor that the memo is
        // its own and not the caller's.
        m_owned = true;
    }
    ~ParameterMemo()
    {
        if (m_owned)
            Host_DisposeMemo(&m_own);
    }
    // A copy would dispose of the same host handles a second time, and its pointer would still aim
    // at the memo inside the object it was copied from.
    ParameterMemo(const ParameterMemo&) = delete;
    ParameterMemo& operator=(const ParameterMemo&) = delete;
    const API_ElementMemo& Memo() const { return *m_memo; }

private:
    API_ElementMemo m_own;
    const API_ElementMemo* m_memo;
    bool m_owned = false;
};

// Element count of a host handle, worked out from its size in bytes: a 24-byte handle of 8-byte
// doubles holds 3. A null handle counts as empty, so callers can compare offsets with the result
// before they dereference the handle.
template <typename Item>
std::size_t HandleCount(Item** handle)
{
    return handle == nullptr ? 0 : GS::GetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(Item);
}

std::string Utf8Of(const char16_t* text, std::size_t length)
{
    return GS::UniString(std::u16string(text, length)).ToUtf8();
}

std::string Utf8Of(const char16_t* text)
{
    return Utf8Of(text, std::char_traits<char16_t>::length(text));
}

// The record kind of a host parameter type; 0 for types that are skipped.
int32_t ParameterKind(const Host::LibraryParameter& parameter)
{
    // Types 1 to 11 become numbers, 12 and 15 texts, 13 a boolean. Another type leaves 0, which
    // ReadLibPartParameters takes as the sign to skip the parameter.
    int32_t kind = 0;
    if (parameter.type >= 1 && parameter.type <= 11)
        kind = TParameterRecord::ENumber;
    else if (parameter.type == 12 || parameter.type == 15)
        kind = TParameterRecord::EString;
    else if (parameter.type == 13)
        kind = TParameterRecord::EBoolean;
    // The array flag is added as a bit on top of the base kind. The test for 0 comes first so that
    // a skipped type does not turn into a nonzero "array of nothing" and get through the caller's
    // check.
    if (kind != 0 && parameter.arrayFlag == Host::ArrayParameter)
        kind |= TParameterRecord::EArray;
    return kind;
}

// The texts of a packed text array from its offset, each ended by a NUL; false
// when the memo's texts end first.
bool AddTextArray(const API_ElementMemo& memo, const Host::LibraryParameter& parameter, TParameterRecord& record,
    TParametersStorage& storage)
{
    // Sizes and offsets here count UTF-16 units, not bytes or texts.
    const std::size_t size = HandleCount(memo.arrayTexts);
    // A negative start is taken as 0, since the cast to an unsigned type would otherwise turn it
    // into a huge offset.
    std::size_t offset = static_cast<std::size_t>(std::max<Int32>(parameter.arrayStart, 0));
    const long count = static_cast<long>(parameter.dimension1) * parameter.dimension2;
    for (long i = 0; i < count; ++i) {
        // Checked before the handle is dereferenced; a null handle has size 0 and so ends here at
        // the first text.
        if (offset >= size)
            return false;
        const char16_t* texts = *memo.arrayTexts;
        const char16_t* begin = texts + offset;
        // The search stops at the end of the handle, so a last text without its NUL is noticed
        // instead of being read past the buffer.
        const char16_t* end = std::find(begin, texts + size, u'\0');
        if (end == texts + size)
            return false;
        const int index = storage.AddStringParam(Utf8Of(begin, static_cast<std::size_t>(end - begin)));
        // The record keeps the index of the first text alone; the number of texts is recovered
        // from the dimensions.
        if (i == 0)
            record.start = index;
        // Steps over the text and its NUL. With the units A, NUL, B, C, NUL and dimensions 2 by 1,
        // the first text ends at 1 and the offset becomes 2; the second ends at 4 and the offset
        // becomes 5, the size of the handle.
        offset += static_cast<std::size_t>(end - begin) + 1;
    }
    return true;
}

// Copies a block of numbers into the shared store of doubles. Dimensions must be at least 1, which
// ReadParameterValue ensures before the call, because they are cast to an unsigned count.
bool AddNumberArray(const API_ElementMemo& memo, const Host::LibraryParameter& parameter, TParameterRecord& record,
    TParametersStorage& storage)
{
    const std::size_t size = HandleCount(memo.arrayValues);
    const std::size_t count = static_cast<std::size_t>(parameter.dimension1) * parameter.dimension2;
    const std::size_t first = static_cast<std::size_t>(std::max<Int32>(parameter.arrayStart, 0));
    // The whole range is checked before anything is stored, so a refused array leaves the storage
    // unchanged. Start 4 with dimensions 2 by 3 needs a handle of at least 10 values.
    if (first + count > size)
        return false;
    // Taken before the insertion, when the size is still the position of the first new value: with
    // 5 doubles stored already, an array of 6 starts at 5 and the store grows to 11.
    record.start = static_cast<int32_t>(storage.doubles.size());
    storage.doubles.insert(storage.doubles.end(), *memo.arrayValues + first, *memo.arrayValues + first + count);
    return true;
}

// Fills the record's value; false when the parameter is skipped.
bool ReadParameterValue(const API_ElementMemo& memo, const Host::LibraryParameter& parameter,
    TParameterRecord& record, TParametersStorage& storage)
{
    // Without the array bit the kind is a plain value, so the comparison with the text kind can be
    // exact. Numbers and booleans both travel in the number field.
    if ((record.kind & TParameterRecord::EArray) == 0) {
        if (record.kind == TParameterRecord::EString)
            record.value.stringIndex = storage.AddStringParam(Utf8Of(parameter.text));
        else
            record.value.number = parameter.value;
        return true;
    }
    // An array with an empty or negative dimension has no values to point at, and the parameter is
    // dropped.
    if (parameter.dimension1 < 1 || parameter.dimension2 < 1)
        return false;
    // For arrays the value holds the dimensions, while the position of the first item goes to the
    // record's start. A reader of the record must look at the array bit before using the value.
    record.value.dimensions = {parameter.dimension1, parameter.dimension2};
    return (record.kind & TParameterRecord::EString) != 0 ? AddTextArray(memo, parameter, record, storage)
                                                          : AddNumberArray(memo, parameter, record, storage);
}

// The library part's identity, name and flags; false when the host does not answer it.
bool ReadLibraryPart(Int32 index, Host::LibPartRecord& part)
{
    // Index 0 is treated as no library part, and the host is not asked.
    if (index == 0)
        return false;
    // Cleared first so that the host gets a record with nothing set but the index to look up.
    part = Host::LibPartRecord {};
    part.index = index;
    return ACAPI_LibPart_Get(&part) == NoError;
}

// A host name as the text of an id of that capacity: names longer than the id
// holds are cut at a character boundary rather than failing the whole read.
std::string IdText(const std::string& text, std::size_t capacity)
{
    // One byte of the capacity is kept for the closing NUL.
    return Utf8Prefix(text, capacity - 1);
}

// Text of a fixed-size character field. The length search is bounded by the capacity because a
// name that fills the field may have no closing NUL.
std::string BytesOf(const char* field, std::size_t capacity)
{
    return std::string(field, strnlen(field, capacity));
}

// A wall relation list of one type, appended to the placement's relations.
void AddWallRelations(const GS::Array<API_Guid>& related, int32_t type, TElementPlacement& placement)
{
    for (const API_Guid& guid : related) {
        TPlacementRelation relation;
        relation.type = type;
        relation.id = GuidText(guid).c_str();
        placement.relations.push_back(relation);
    }
}

// Asks the host once for each of the five relation types and tags the results with the type. A
// type the host refuses is passed over and the others are still read, so missing relations do not
// fail the wall's read.
void ReadWallRelations(const API_Guid& guid, TElementPlacement& placement)
{
    constexpr int32_t Types[] = {TPlacementRelation::EBegin, TPlacementRelation::EEnd,
        TPlacementRelation::EReferenceLine, TPlacementRelation::EReferenceLineEndpoints,
        TPlacementRelation::EIntersection};
    for (int32_t type : Types) {
        // Declared inside the loop so that each type starts with an empty list and does not repeat
        // the guids of the type before.
        GS::Array<API_Guid> related;
        if (ACAPI_Element_GetWallRelations(guid, type, &related) == NoError)
            AddWallRelations(related, type, placement);
    }
}

void ReadWallAttributes(const Host::WallData& wall, TWallAttributes& attributes)
{
    attributes.contour_pen = wall.contourPen;
    attributes.contour_line = wall.contourLineType;
    attributes.contour_pen_3d = wall.contourPen3D;
    attributes.below_view_line = wall.belowViewLineType;
    SetStructure(attributes.structure, wall.structure, wall.buildingMaterial, wall.composite, wall.profile);
    // Shape 0 is a normal wall and 2 a polygonal one; what remains, such as shape 1, is filed as a
    // trapezoid.
    attributes.wall_type = wall.shape == 0 ? TWallAttributes::ENormal
                         : wall.shape == 2 ? TWallAttributes::EPoly
                                           : TWallAttributes::ETrapezoid;
    attributes.has_doors = wall.hasDoors;
    attributes.has_windows = wall.hasWindows;
}

void ReadWallPlacement(const Host::WallData& wall, TWallPlacement& placement)
{
    placement.beg_x = wall.begin.x;
    placement.beg_y = wall.begin.y;
    placement.end_x = wall.end.x;
    placement.end_y = wall.end.y;
    placement.height = wall.height;
    placement.offset_from_outside = wall.offsetFromOutside;
    placement.offset = wall.referenceOffset;
    placement.bottom_offset = wall.baseOffset;
    placement.top_offset = wall.topOffset;
    placement.thickness = wall.thickness;
    placement.thicknes_end = wall.endThickness;
    // The slant is copied for profile types 3 and 5 and the second angle for 5 alone. For other
    // profile types the placement keeps its initial angles, even if the host's record holds
    // numbers in those fields.
    if (wall.profileType == 3 || wall.profileType == 5)
        placement.slant_alpha = wall.slant;
    if (wall.profileType == 5)
        placement.slant_beta = wall.slantBeta;
    placement.mirrored = wall.flipped;
}

// The zone's related elements filed under their kinds, in the host's list order.
void AddZoneRelations(const GS::Array<API_Guid>& related, TZonePlacement& placement, TElementType kind)
{
    for (const API_Guid& guid : related)
        placement.related[kind].push_back(TStringId(GuidText(guid)));
}

// Files the zone's neighbours by kind. When the host does not answer, the placement stays without
// relations and the zone's read goes on.
void ReadZoneRelations(const API_Guid& guid, TZonePlacement& placement)
{
    Host::ZoneRelations relations;
    if (ACAPI_Element_GetZoneRelations(guid, &relations) != NoError)
        return;
    const std::pair<const GS::Array<API_Guid>*, TElementType> leading[] = {{&relations.columns, EElementColumn},
        {&relations.objects, EElementObject}, {&relations.lamps, EElementLamp}, {&relations.windows, EElementWindow},
        {&relations.doors, EElementDoor}};
    for (const auto& [list, kind] : leading)
        AddZoneRelations(*list, placement, kind);
    // Curtain walls, like railings below, come as several lists, one after another; all of them
    // are appended under a single kind, so the distinction between the parts is not kept.
    for (const GS::Array<API_Guid>& list : relations.curtainWallParts)
        AddZoneRelations(list, placement, EElementCurtainWall);
    const std::pair<const GS::Array<API_Guid>*, TElementType> middle[] = {{&relations.skylights, EElementSkylight},
        {&relations.roofs, EElementRoof}, {&relations.shells, EElementShell}, {&relations.morphs, EElementMorph},
        {&relations.stairs, EElementStair}};
    for (const auto& [list, kind] : middle)
        AddZoneRelations(*list, placement, kind);
    for (const GS::Array<API_Guid>& list : relations.railingParts)
        AddZoneRelations(list, placement, EElementRailing);
    // Beams and walls are kept apart from the lists by kind because each entry carries its own
    // numbers besides the guid.
    for (const Host::ZoneBeamPart& part : relations.beamParts)
        placement.beam_parts.push_back({TStringId(GuidText(part.guid)), part.a, part.b});
    for (const Host::ZoneWallPart& part : relations.wallParts)
        placement.wall_parts.push_back({TStringId(GuidText(part.guid)), part.edge, part.a, part.b});
    for (const Host::ZoneNiche& niche : relations.niches) {
        TZoneNiche entry;
        entry.height = niche.height;
        Json::Value polygon;
        // The polygon count passed last is one less than the number of contour ends, so two stored
        // ends describe one contour.
        CACUtils::PolygonToJson(niche.coords.data(), static_cast<int>(niche.coords.size()), niche.arcs.data(),
            static_cast<int>(niche.arcs.size()), niche.contourEnds.data(),
            static_cast<int>(niche.contourEnds.size()) - 1, polygon);
        // Of the polygon's JSON only the sub-polygons are kept; the rest is discarded with the
        // local value.
        entry.polygons = polygon["sub_polygons"];
        placement.niches.push_back(std::move(entry));
    }
}

void ReadZoneAttributes(const Host::ZoneData& zone, TZoneAttributes& attributes)
{
    attributes.pen = zone.pen;
    attributes.material = zone.material;
    attributes.floor_pen = zone.floorFillPen;
    attributes.floor_bg_pen = zone.floorFillBackgroundPen;
    attributes.floor_fill = zone.floorFill;
    attributes.floor_contour_pen = zone.floorContourPen;
    attributes.floor_contour_line = zone.floorContourLineType;
    attributes.zone_category = zone.category;
    // The two names are cut to the size of their own id types, which differ, so a long zone name
    // or number is shortened instead of failing the read.
    attributes.name = IdText(Utf8Of(zone.name), sizeof(TLongStringId)).c_str();
    attributes.room_nr = IdText(Utf8Of(zone.number), sizeof(TStringId)).c_str();
    attributes.stamp = GuidText(zone.stamp).c_str();
    attributes.is_manual = zone.manual;
    attributes.room_base_level = zone.baseLevel;
    attributes.room_height = zone.height;
    attributes.room_top_offset = zone.topOffset;
    attributes.room_floor_thickness = zone.floorThickness;
    attributes.reduce_percent = zone.reducePercent;
}

// Roof and shell: quantities and attributes only.
template <typename Info, typename Kind>
void ReadPlate(const API_Element& element, QuantityData* quantities, int flags, Info& info, Kind kind)
{
    // The type in the info's header, not the host's element type, decides whether the quantities
    // are read as a shell's or a roof's.
    if (AsksQuantities(flags, quantities))
        ReadPlateQuantities(*quantities, element, info.header.type == EElementShell, info.quantities);
    if (ReaderAsks(flags, ElementHandlerBase::FlagAttributes)) {
        ReadStructureBlock(element, info.attributes);
        // Runs after the shared block, to add the one attribute that differs between the two
        // kinds: the roof type or the shell type.
        kind(info.attributes);
    }
}

// Makes an empty record of the concrete type, carrying the element's guid as its id, and returns
// it as the base type. The caller fills it.
template <typename Info>
std::unique_ptr<TElementInfo> NewRecord(const API_Element& element)
{
    return std::make_unique<Info>(TStringId(GuidText(element.header.guid)));
}

} // namespace

// Longest start of the text that fits in the limit without splitting a character. For "aé", which
// takes 3 bytes, and limit 2, the byte at 2 is a continuation byte, so the end moves back to 1 and
// "a" is returned. The result can thus be shorter than the limit, and is empty when not even the
// first character fits.
std::string Utf8Prefix(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Appends the memo's parameters to the storage in host order. Texts and array values go to the
// storage's shared lists, and the records refer to them by index, so a record is of no use without
// its storage. A memo without a parameter handle adds nothing.
void ReadLibPartParameters(const API_ElementMemo& memo, TParametersStorage& storage)
{
    const std::size_t count = HandleCount(memo.parameters);
    for (std::size_t i = 0; i < count; ++i) {
        const Host::LibraryParameter& parameter = (*memo.parameters)[i];
        TParameterRecord record;
        record.name.Set(BytesOf(parameter.name, sizeof parameter.name));
        record.kind = ParameterKind(parameter);
        // The kind is tested first because reading the value relies on it. A parameter whose type
        // is skipped or whose array does not fit the memo gets no record, and the loop goes on
        // with the next one.
        if (record.kind == 0 || !ReadParameterValue(memo, parameter, record, storage))
            continue;
        storage.records.push_back(record);
    }
}

// Shared by doors, windows and skylights. The library part and the parameters are independent: if
// the host does not answer the part, the names stay unset but the parameters are still read.
// Throws when the memo has to be fetched and the host refuses.
void ReadOpeningBlock(const API_Guid& guid, const API_ElementMemo* memo, const Host::OpeningData& opening,
    TOpeningAttributes& attributes, TParametersStorage& parameters)
{
    attributes.pen = opening.pen;
    attributes.material = opening.material;
    attributes.width = opening.width;
    attributes.height = opening.height;
    Host::LibPartRecord part;
    if (ReadLibraryPart(opening.libraryPart, part)) {
        attributes.object = BytesOf(part.identifier, sizeof part.identifier).c_str();
        attributes.object_type = BytesOf(part.parentIdentifier, sizeof part.parentIdentifier).c_str();
        attributes.name = IdText(Utf8Of(part.documentName), sizeof(TLongStringId)).c_str();
    }
    const ParameterMemo parameterMemo(guid, memo);
    ReadLibPartParameters(parameterMemo.Memo(), parameters);
}

// Shared by lamps and objects, and built like ReadOpeningBlock: part first, then the parameters
// from the caller's memo or one fetched here, with the same exception if that fetch fails.
void ReadObjectBlock(const API_Guid& guid, const API_ElementMemo* memo, const API_Element& element,
    TObjectAttributes& attributes, TParametersStorage& parameters)
{
    const Host::ObjectData& object = element.object;
    attributes.material = object.material;
    attributes.pen = object.pen;
    attributes.line = object.lineType;
    Host::LibPartRecord part;
    if (ReadLibraryPart(object.libraryPart, part)) {
        attributes.object = BytesOf(part.identifier, sizeof part.identifier).c_str();
        attributes.object_type = BytesOf(part.parentIdentifier, sizeof part.parentIdentifier).c_str();
        // The document name goes into a plain character array, so it is cut to one byte less than
        // the array. The copy below takes size plus one bytes to include the NUL, which just fits
        // at the longest.
        const std::string name = Utf8Prefix(Utf8Of(part.documentName), TObjectAttributes::kDocumentNameSize - 1);
        std::memcpy(attributes.document_name, name.c_str(), name.size() + 1);
        attributes.is_placeable = part.isPlaceable;
        attributes.is_template = part.isTemplate;
        attributes.missing_definition = part.missingDefinition;
    }
    const ParameterMemo parameterMemo(guid, memo);
    ReadLibPartParameters(parameterMemo.Memo(), parameters);
}

void ReadStructureBlock(const API_Element& element, TShellBaseAttributes& attributes)
{
    // Anything that is not a roof is read as a shell, so callers must pass one of these two kinds.
    const bool roof = element.header.type == Host::RoofElement;
    const Int16 pen = roof ? element.roof.pen : element.shell.pen;
    const Int16 line = roof ? element.roof.lineType : element.shell.lineType;
    const Int16 contourPen = roof ? element.roof.contourPen : element.shell.contourPen;
    const Int16 contourLine = roof ? element.roof.contourLineType : element.shell.contourLineType;
    attributes.pen = pen;
    attributes.line = line;
    attributes.contour_pen = contourPen;
    attributes.contour_line = contourLine;
    // Neither kind has a profile index to give, hence the 0 for the profile in both calls.
    if (roof)
        SetStructure(attributes.structure, element.roof.structure, element.roof.buildingMaterial, element.roof.composite, 0);
    else
        SetStructure(attributes.structure, element.shell.structure, element.shell.buildingMaterial,
            element.shell.composite, 0);
}

void ReadWall(ElementHandler&, const API_Element& element, const API_ElementMemo* memo, QuantityData* quantities,
    int flags, TWallInfo& info)
{
    if (AsksQuantities(flags, quantities))
        ReadWallQuantities(*quantities, element, info.quantities);
    if (ReaderAsks(flags, ElementHandlerBase::FlagAttributes))
        ReadWallAttributes(element.wall, info.attributes);
    if (ReaderAsks(flags, ElementHandlerBase::FlagPlacement)) {
        // Relations are asked from the host by guid only when the caller brought no memo. A
        // favourite arrives with its memo, and its wall is read from the given record alone.
        if (memo == nullptr)
            ReadWallRelations(element.header.guid, info.placement);
        ReadWallPlacement(element.wall, info.placement);
    }
}

// Gives quantities and attributes; the placement flag has no effect for slabs.
void ReadSlab(ElementHandler&, const API_Element& element, const API_ElementMemo*, QuantityData* quantities,
    int flags, TSlabInfo& info)
{
    if (AsksQuantities(flags, quantities))
        ReadSlabQuantities(*quantities, element, info.quantities);
    if (!ReaderAsks(flags, ElementHandlerBase::FlagAttributes))
        return;
    const Host::SlabData& slab = element.slab;
    TSlabAttributes& attributes = info.attributes;
    attributes.contour_pen = slab.contourPen;
    attributes.contour_line = slab.contourLineType;
    attributes.contour_section_pen = slab.sectionContourPen;
    attributes.floor_fill_pen = slab.floorFillPen;
    attributes.floor_fill_bg_pen = slab.floorFillBackgroundPen;
    attributes.floor_fill = slab.floorFill;
    SetStructure(attributes.structure, slab.structure, slab.buildingMaterial, slab.composite, 0);
}

// The roof type is a plane for shape 0 and a polygonal roof for other shapes.
void ReadRoof(ElementHandler&, const API_Element& element, const API_ElementMemo*, QuantityData* quantities,
    int flags, TRoofInfo& info)
{
    ReadPlate(element, quantities, flags, info, [&element](TRoofAttributes& attributes) {
        attributes.roof_type = element.roof.shape == 0 ? TRoofAttributes::EPlane : TRoofAttributes::EPoly;
    });
}

// Shape 0 is extruded and 1 revolved; remaining shapes count as ruled.
void ReadShell(ElementHandler&, const API_Element& element, const API_ElementMemo*, QuantityData* quantities,
    int flags, TShellInfo& info)
{
    ReadPlate(element, quantities, flags, info, [&element](TShellAttributes& attributes) {
        attributes.shell_type = element.shell.shape == 0 ? TShellAttributes::EExtruded
                              : element.shell.shape == 1 ? TShellAttributes::ERevolved
                                                         : TShellAttributes::ERuled;
    });
}

void ReadColumn(ElementHandler&, const API_Element& element, const API_ElementMemo*, QuantityData* quantities,
    int flags, TColumnInfo& info)
{
    if (AsksQuantities(flags, quantities))
        ReadColumnQuantities(*quantities, element, info.quantities);
    if (!ReaderAsks(flags, ElementHandlerBase::FlagAttributes))
        return;
    const Host::ColumnData& column = element.column;
    info.attributes.core_pen = column.corePen;
    info.attributes.veneer_line_pen = column.veneerLinePen;
    // The host's column data is presented as a column of exactly one segment with an empty id,
    // since structure and surface materials belong to segments in the record.
    TColumnSegmentAttributes& segment = info.attributes.AddSegment();
    segment.id = "";
    SetStructure(segment.structure, column.structure, column.buildingMaterial, 0, column.profile);
    // The veneer material is passed on for a basic structure only; with a profile the segment
    // keeps its initial value.
    if (column.structure == Host::BasicStructure)
        segment.veneer_building_material = column.veneerBuildingMaterial;
    segment.ends_material = OverrideIndex(column.endsMaterial);
}

void ReadBeam(ElementHandler&, const API_Element& element, const API_ElementMemo*, QuantityData* quantities,
    int flags, TBeamInfo& info)
{
    if (AsksQuantities(flags, quantities))
        ReadBeamQuantities(*quantities, element, info.quantities);
    if (!ReaderAsks(flags, ElementHandlerBase::FlagAttributes))
        return;
    const Host::BeamData& beam = element.beam;
    info.attributes.pen = beam.pen;
    info.attributes.line = beam.lineType;
    info.attributes.ref_pen = beam.referencePen;
    info.attributes.ref_line = beam.referenceLineType;
    // As with columns, one segment with an empty id carries the structure. The five surface
    // materials are 0 where the host's override is off.
    TBeamSegmentAttributes& segment = info.attributes.AddSegment();
    segment.id = "";
    SetStructure(segment.structure, beam.structure, beam.buildingMaterial, 0, beam.profile);
    segment.left_building_material = OverrideIndex(beam.leftMaterial);
    segment.right_building_material = OverrideIndex(beam.rightMaterial);
    segment.top_building_material = OverrideIndex(beam.topMaterial);
    segment.bottom_building_material = OverrideIndex(beam.bottomMaterial);
    segment.ends_building_material = OverrideIndex(beam.endsMaterial);
}

void ReadDoorWindow(ElementHandler&, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TDoorWindowInfo& info)
{
    const Host::OpeningData& opening = element.opening;
    if (AsksQuantities(flags, quantities))
        ReadDoorWindowQuantities(*quantities, element, info.quantities);
    if (ReaderAsks(flags, ElementHandlerBase::FlagAttributes)) {
        info.attributes.has_reveal = opening.hasReveal;
        info.attributes.parent = GuidText(opening.owner).c_str();
        ReadOpeningBlock(element.header.guid, memo, opening, info.attributes, info.attributes.parameters);
    }
    if (ReaderAsks(flags, ElementHandlerBase::FlagPlacement)) {
        TDoorPlacement& placement = info.placement;
        placement.lower = opening.lower;
        // The host's fix point is an unsigned code: 0xFFFF means the beginning, 0 the centre, and
        // other values, such as 1, the end.
        placement.fix_point = opening.fixPoint == 0xFFFF ? TDoorPlacement::EBegin
                            : opening.fixPoint == 0      ? TDoorPlacement::ECenter
                                                         : TDoorPlacement::EEnd;
        placement.location = opening.location;
        placement.direction_x = opening.direction.x;
        placement.direction_y = opening.direction.y;
        // The sense is reversed: the host flags a vertical direction, the record flags one that
        // follows the wall.
        placement.direction_z_as_wall = !opening.verticalDirection;
        // Read so that a window posted back unchanged keeps its reveal offset.
        placement.reveal_offset = opening.revealOffset;
    }
}

// Works like the door and window reader but fills no placement; the two angles are part of the
// attributes.
void ReadSkylight(ElementHandler&, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TSkylightInfo& info)
{
    const Host::OpeningData& opening = element.opening;
    if (AsksQuantities(flags, quantities))
        ReadSkylightQuantities(*quantities, element, info.quantities);
    if (ReaderAsks(flags, ElementHandlerBase::FlagAttributes)) {
        info.attributes.azimuth_angle = opening.azimuth;
        info.attributes.elevation_angle = opening.elevation;
        info.attributes.parent = GuidText(opening.owner).c_str();
        ReadOpeningBlock(element.header.guid, memo, opening, info.attributes, info.attributes.parameters);
    }
}

// A lamp is an object with a light colour: the colour is read here, the rest by the object's block
// and quantity reader.
void ReadLamp(ElementHandler&, const API_Element& element, const API_ElementMemo* memo, QuantityData* quantities,
    int flags, TLampInfo& info)
{
    if (AsksQuantities(flags, quantities))
        ReadObjectQuantities(*quantities, element, info.quantities);
    if (ReaderAsks(flags, ElementHandlerBase::FlagAttributes)) {
        info.attributes.red = element.object.lightRed;
        info.attributes.green = element.object.lightGreen;
        info.attributes.blue = element.object.lightBlue;
        ReadObjectBlock(element.header.guid, memo, element, info.attributes, info.attributes.parameters);
    }
}

void ReadObject(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TObjectInfo& info)
{
    const Host::ObjectData& object = element.object;
    if (AsksQuantities(flags, quantities))
        ReadObjectQuantities(*quantities, element, info.quantities);
    if (ReaderAsks(flags, ElementHandlerBase::FlagAttributes))
        ReadObjectBlock(element.header.guid, memo, element, info.attributes, info.attributes.parameters);
    if (ReaderAsks(flags, ElementHandlerBase::FlagPlacement)) {
        TObjectPlacement& placement = info.placement;
        // The host stores the height relative to the element's story, the record an absolute one.
        // With the story at 3.0 and the object at 0.9 above it, z becomes 3.9. The level comes
        // from the handler, which keeps the levels for one request.
        placement.position = {object.position.x, object.position.y,
            handler.GetStoryLevel(element.header.story) + object.position.z};
        placement.offset = {object.offset.x, object.offset.y, 0.0};
        placement.angle = object.angle;
        placement.reflected = object.mirrored != 0;
        placement.x_ratio = object.xRatio;
        placement.y_ratio = object.yRatio;
    }
}

// Takes no library part parameters, so the memo is ignored, and the relations are asked from the
// host whenever placement is wanted.
void ReadZone(ElementHandler&, const API_Element& element, const API_ElementMemo*, QuantityData* quantities,
    int flags, TZoneInfo& info)
{
    const Host::ZoneData& zone = element.zone;
    if (AsksQuantities(flags, quantities))
        ReadZoneQuantities(*quantities, info.quantities);
    if (ReaderAsks(flags, ElementHandlerBase::FlagPlacement)) {
        info.placement.pos_x = zone.position.x;
        info.placement.pos_y = zone.position.y;
        info.placement.refPos_x = zone.referencePosition.x;
        info.placement.refPos_y = zone.referencePosition.y;
        ReadZoneRelations(element.header.guid, info.placement);
    }
    if (ReaderAsks(flags, ElementHandlerBase::FlagAttributes))
        ReadZoneAttributes(zone, info.attributes);
}

// Reads a favourite through the same readers as a placed element, with placement and attributes
// but no quantity object. The memo stays the caller's. Kinds absent from the switch, zones among
// them, give a null pointer, which the caller must check for.
std::unique_ptr<TElementInfo> ReadFavoriteRecord(ElementHandler& handler, const API_Element& element,
    const API_ElementMemo& memo, TElementType kind)
{
    constexpr int flags = ElementHandlerBase::FlagPlacement | ElementHandlerBase::FlagAttributes;
    std::unique_ptr<TElementInfo> info;
    // The cast down is valid because the record was created as that very type one line earlier.
    // The record is owned by the pointer before the reader runs, so an exception from the reader
    // frees it.
    auto read = [&]<typename Info>(auto reader) {
        info = NewRecord<Info>(element);
        reader(handler, element, &memo, nullptr, flags, static_cast<Info&>(*info));
    };
    switch (kind) {
    case EElementWall: read.operator()<TWallInfo>(ReadWall); break;
    case EElementSlab: read.operator()<TSlabInfo>(ReadSlab); break;
    case EElementShell: read.operator()<TShellInfo>(ReadShell); break;
    case EElementRoof: read.operator()<TRoofInfo>(ReadRoof); break;
    case EElementColumn: read.operator()<TColumnInfo>(ReadColumn); break;
    case EElementBeam: read.operator()<TBeamInfo>(ReadBeam); break;
    // Windows and doors use the same reader but are created as their own types, so the returned
    // record still tells them apart.
    case EElementWindow: read.operator()<TWindowInfo>(ReadDoorWindow); break;
    case EElementDoor: read.operator()<TDoorInfo>(ReadDoorWindow); break;
    case EElementSkylight: read.operator()<TSkylightInfo>(ReadSkylight); break;
    case EElementLamp: read.operator()<TLampInfo>(ReadLamp); break;
    case EElementObject: read.operator()<TObjectInfo>(ReadObject); break;
    default: break;
    }
    return info;
}
