// Host calls that read more of an element than its record: its quantities (from
// the element's quantities by name and its composite layers), a wall's relations
// of one kind, a zone's related elements, parts and niches, the solid-element
// links it takes part in and its IFC attributes. Without an open project they
// answer APIERR_NOPLAN; an unknown element APIERR_BADID; a missing output
// APIERR_BADPARS. Each call also answers the code an element's `failingCalls`
// names for it. The quantity request and the story settings are logged in the
// project's read calls with their arguments.
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "Api/ErrorCodes.h"
#include "GS/Guid.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace {

// Runs `body` with the element, or answers why there is none.
template <typename Body>
GSErrCode WithElement(const char* call, const API_Guid& guid, const void* required, Body body)
{
    // The tests run from the general to the particular, and the first that applies gives the code:
    // a missing output is reported before an unknown element. `required` is tested for null and
    // nothing else, so its type does not matter.
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (required == nullptr)
        return APIERR_BADPARS;
    // Read through the project as it stands: nothing of the element changes.
    const HostProject::ProjectElement* element = std::as_const(*project).FindElement(guid);
    if (element == nullptr)
        return APIERR_BADID;
    // `call` is the key under which an element may hold a failure, so the text passed in must
    // match the host call's name exactly. The body has not run yet, and the caller's output is
    // still untouched.
    if (const GSErrCode failure = element->Failure(call); failure != NoError)
        return failure;
    // The project is passed on as changeable because the quantity request writes to its log, while
    // the element stays const.
    return body(*project, *element);
}

// One quantity of a kind's block: the name the project keeps it by.
template <typename Block>
struct QuantityField {
    // The key in the element's `quantities` map. It must match the stored spelling exactly, or the
    // field reads as 0.0.
    const char* name;
    // A pointer to a member, so one FillBlock serves every block type. It can point only at double
    // members; a field of another type would not compile in these tables.
    double Block::*member;
};

// Makes the key and the member from one word, so the two cannot drift apart:
// KX_QUANTITY(WallQuantity, area) gives {"area", &Host::WallQuantity::area}. Renaming a member
// therefore also changes the name its value is looked up by.
#define KX_QUANTITY(Block, name) QuantityField<Host::Block>{#name, &Host::Block::name}

// The order within these tables has no effect, since values are found by name. A member missing
// from its table is not written by FillBlock, so a new quantity needs an entry here as well as in
// the block.
const std::vector<QuantityField<Host::WallQuantity>> WallQuantities = {KX_QUANTITY(WallQuantity, grossVolume),
    KX_QUANTITY(WallQuantity, volume), KX_QUANTITY(WallQuantity, volumeCond), KX_QUANTITY(WallQuantity, perimeter),
    KX_QUANTITY(WallQuantity, area), KX_QUANTITY(WallQuantity, referenceLength),
    KX_QUANTITY(WallQuantity, insideLength), KX_QUANTITY(WallQuantity, minHeight),
    KX_QUANTITY(WallQuantity, maxHeight), KX_QUANTITY(WallQuantity, grossInsideSurface),
    KX_QUANTITY(WallQuantity, insideSurface), KX_QUANTITY(WallQuantity, insideSurfaceCond),
    KX_QUANTITY(WallQuantity, grossOutsideSurface), KX_QUANTITY(WallQuantity, outsideSurface),
    KX_QUANTITY(WallQuantity, outsideSurfaceCond), KX_QUANTITY(WallQuantity, edgeSurface)};

// Shared by slabs, roofs and shells. An entry added for one of these kinds is filled for the other
// two as well, with 0.0 where they keep no such value.
const std::vector<QuantityField<Host::PlateQuantity>> PlateQuantities = {KX_QUANTITY(PlateQuantity, grossVolume),
    KX_QUANTITY(PlateQuantity, volume), KX_QUANTITY(PlateQuantity, volumeCond), KX_QUANTITY(PlateQuantity, perimeter),
    KX_QUANTITY(PlateQuantity, area), KX_QUANTITY(PlateQuantity, referenceArea),
    KX_QUANTITY(PlateQuantity, grossBottomSurface), KX_QUANTITY(PlateQuantity, bottomSurface),
    KX_QUANTITY(PlateQuantity, bottomSurfaceCond), KX_QUANTITY(PlateQuantity, grossTopSurface),
    KX_QUANTITY(PlateQuantity, grossReferenceSurface), KX_QUANTITY(PlateQuantity, topSurface),
    KX_QUANTITY(PlateQuantity, topSurfaceCond), KX_QUANTITY(PlateQuantity, grossEdgeSurface),
    KX_QUANTITY(PlateQuantity, edgeSurface), KX_QUANTITY(PlateQuantity, edgeSurfaceCond)};

// Core and veneer have separate entries and no sum is formed; a total has to be added up by
// whoever reads the block.
const std::vector<QuantityField<Host::ColumnQuantity>> ColumnQuantities = {KX_QUANTITY(ColumnQuantity, area),
    KX_QUANTITY(ColumnQuantity, perimeter), KX_QUANTITY(ColumnQuantity, coreGrossVolume),
    KX_QUANTITY(ColumnQuantity, coreVolume), KX_QUANTITY(ColumnQuantity, coreGrossSurface),
    KX_QUANTITY(ColumnQuantity, coreSurface), KX_QUANTITY(ColumnQuantity, coreGrossTopBottomSurface),
    KX_QUANTITY(ColumnQuantity, coreTopSurface), KX_QUANTITY(ColumnQuantity, coreBottomSurface),
    KX_QUANTITY(ColumnQuantity, veneerGrossVolume), KX_QUANTITY(ColumnQuantity, veneerVolume),
    KX_QUANTITY(ColumnQuantity, veneerGrossSurface), KX_QUANTITY(ColumnQuantity, veneerSurface),
    KX_QUANTITY(ColumnQuantity, veneerGrossTopBottomSurface), KX_QUANTITY(ColumnQuantity, veneerTopSurface),
    KX_QUANTITY(ColumnQuantity, veneerBottomSurface)};

const std::vector<QuantityField<Host::BeamQuantity>> BeamQuantities = {KX_QUANTITY(BeamQuantity, grossVolume),
    KX_QUANTITY(BeamQuantity, volume), KX_QUANTITY(BeamQuantity, rightLength), KX_QUANTITY(BeamQuantity, leftLength),
    KX_QUANTITY(BeamQuantity, topSurface), KX_QUANTITY(BeamQuantity, bottomSurface),
    KX_QUANTITY(BeamQuantity, leftSurface), KX_QUANTITY(BeamQuantity, rightSurface),
    KX_QUANTITY(BeamQuantity, endSurface)};

// Serves doors as well as windows. Skylights have a table and block of their own.
const std::vector<QuantityField<Host::WindowQuantity>> WindowQuantities = {KX_QUANTITY(WindowQuantity, grossSurface),
    KX_QUANTITY(WindowQuantity, surface), KX_QUANTITY(WindowQuantity, grossVolume), KX_QUANTITY(WindowQuantity, volume),
    KX_QUANTITY(WindowQuantity, revealWidth), KX_QUANTITY(WindowQuantity, revealHeight),
    KX_QUANTITY(WindowQuantity, oppositeWidth), KX_QUANTITY(WindowQuantity, oppositeHeight),
    KX_QUANTITY(WindowQuantity, nominalRevealWidth), KX_QUANTITY(WindowQuantity, nominalRevealHeight),
    KX_QUANTITY(WindowQuantity, nominalOppositeWidth), KX_QUANTITY(WindowQuantity, nominalOppositeHeight),
    KX_QUANTITY(WindowQuantity, sillHeight), KX_QUANTITY(WindowQuantity, revealSillHeight),
    KX_QUANTITY(WindowQuantity, oppositeSillHeight), KX_QUANTITY(WindowQuantity, headHeight),
    KX_QUANTITY(WindowQuantity, revealHeadHeight), KX_QUANTITY(WindowQuantity, oppositeHeadHeight)};

const std::vector<QuantityField<Host::SkylightQuantity>> SkylightQuantities = {KX_QUANTITY(SkylightQuantity, width),
    KX_QUANTITY(SkylightQuantity, height), KX_QUANTITY(SkylightQuantity, surface),
    KX_QUANTITY(SkylightQuantity, volume), KX_QUANTITY(SkylightQuantity, sillHeight),
    KX_QUANTITY(SkylightQuantity, headerHeight)};

const std::vector<QuantityField<Host::ObjectQuantity>> ObjectQuantities = {
    KX_QUANTITY(ObjectQuantity, surface), KX_QUANTITY(ObjectQuantity, volume)};

// The corner counts are doubles like the rest, because QuantityField takes no other type.
const std::vector<QuantityField<Host::ZoneQuantity>> ZoneQuantities = {KX_QUANTITY(ZoneQuantity, area),
    KX_QUANTITY(ZoneQuantity, netArea), KX_QUANTITY(ZoneQuantity, calculatedArea), KX_QUANTITY(ZoneQuantity, perimeter),
    KX_QUANTITY(ZoneQuantity, holesPerimeter), KX_QUANTITY(ZoneQuantity, wallsPerimeter),
    KX_QUANTITY(ZoneQuantity, netPerimeter), KX_QUANTITY(ZoneQuantity, totalCorners),
    KX_QUANTITY(ZoneQuantity, concaveCorners), KX_QUANTITY(ZoneQuantity, wallsSurface),
    KX_QUANTITY(ZoneQuantity, doorsWidth), KX_QUANTITY(ZoneQuantity, doorsSurface),
    KX_QUANTITY(ZoneQuantity, windowsWidth), KX_QUANTITY(ZoneQuantity, windowsSurface),
    KX_QUANTITY(ZoneQuantity, volume)};

#undef KX_QUANTITY

template <typename Block>
void FillBlock(const std::vector<QuantityField<Block>>& fields, const std::map<std::string, double>& kept, Block& block)
{
    for (const QuantityField<Block>& field : fields) {
        const auto value = kept.find(field.name);
        block.*field.member = value == kept.end() ? 0.0 : value->second;
    }
}

// Fills the block of the element's kind; false for kinds the host has no
// quantities for.
bool FillQuantities(const HostProject::ProjectElement& element, Host::ElementQuantity& out)
{
    // The type picks both the table and the block, and the two must belong together. The blocks of
    // other kinds are not filled, so a reader must choose the block by the element's type.
    const std::map<std::string, double>& kept = element.quantities;
    switch (element.Type()) {
    case Host::WallElement: FillBlock(WallQuantities, kept, out.wall); return true;
    case Host::SlabElement:
    case Host::RoofElement:
    case Host::ShellElement: FillBlock(PlateQuantities, kept, out.plate); return true;
    case Host::ColumnElement: FillBlock(ColumnQuantities, kept, out.column); return true;
    case Host::BeamElement: FillBlock(BeamQuantities, kept, out.beam); return true;
    case Host::WindowElement:
    case Host::DoorElement: FillBlock(WindowQuantities, kept, out.window); return true;
    case Host::SkylightElement: FillBlock(SkylightQuantities, kept, out.skylight); return true;
    case Host::ObjectElement:
    case Host::LampElement: FillBlock(ObjectQuantities, kept, out.object); return true;
    case Host::ZoneElement: FillBlock(ZoneQuantities, kept, out.zone); return true;
    // Kinds without a case end here; ACAPI_Element_GetQuantities turns the false into
    // APIERR_BADPARS.
    default: return false;
    }
}

// "all" when every byte of the mask is 0xFF, else the bytes in hexadecimal.
std::string MaskText(const Host::QuantityMask* mask)
{
    // No mask and a full mask are told apart in the log as "none" and "all".
    if (mask == nullptr)
        return "none";
    std::string text;
    bool all = true;
    for (UInt8 byte : mask->bytes) {
        // Two digits and the terminator. The width in the format keeps the leading zero, so the
        // bytes FF and 0F give "ff0f" and the text can be split back into bytes.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
        all = all && byte == 0xFF;
    }
    return all ? "all" : text;
}

// Writes one line per request, such as the call's name, the identifier, "0.5" and "all", parted by
// blanks. Missing parameters are logged as a size of 0, the same as a size of 0 that was passed
// in.
void LogQuantityRequest(HostProject::Project& project, const HostProject::ProjectElement& element,
    const Host::QuantityParameters* parameters, const Host::QuantityMask* mask)
{
    project.Journal(project.ReadCalls(), [&]() {
        char size[32];
        // The short form drops trailing zeros, so 0.5 is logged as "0.5" and 0.0 as "0". It gives
        // at most six significant digits, which fits the buffer with room to spare.
        std::snprintf(size, sizeof size, "%g", parameters == nullptr ? 0.0 : parameters->minOpeningSize);
        return "ACAPI_Element_GetQuantities " + GS::Guid(element.Guid()).ToString() + " " + size + " " +
               MaskText(mask);
    });
}

// The list of a zone's relations by its index in the record's order.
GS::Array<API_Guid>* ZoneList(Host::ZoneRelations& relations, Int32 list)
{
    // The indexes run through five ranges in turn: 0 to 4 here, 5 to 9 the curtain wall parts, 10
    // to 14 `middle`, 15 to 30 the railing parts. The order within these arrays is thus part of
    // the numbering: index 3 means windows, and swapping two entries would mix up the lists.
    GS::Array<API_Guid>* leading[] = {&relations.columns, &relations.objects, &relations.lamps, &relations.windows,
        &relations.doors};
    GS::Array<API_Guid>* middle[] = {&relations.skylights, &relations.roofs, &relations.shells, &relations.morphs,
        &relations.stairs};
    // Negative values must go first, since the tests below only look at upper limits and would use
    // them as array positions.
    if (list < 0)
        return nullptr;
    if (list < 5)
        return leading[list];
    // Each range subtracts its own start: 7 gives curtainWallParts[2], 12 gives middle[2], the
    // shells, and 30 gives railingParts[15]. A changed limit must be carried through to the
    // following tests and subtractions.
    if (list < 10)
        return &relations.curtainWallParts[list - 5];
    if (list < 15)
        return middle[list - 10];
    if (list < 31)
        return &relations.railingParts[list - 15];
    // An index of 31 or more has no list. The caller skips such an entry and goes on.
    return nullptr;
}

// The project's relation kind of a wall relation type.
Int32 WallConnectionOf(Int32 relationKind)
{
    switch (relationKind) {
    case Host::WallBeginRelation: return Host::ConnectedAtBegin;
    case Host::WallEndRelation: return Host::ConnectedAtEnd;
    case Host::WallReferenceLineRelation: return Host::ConnectedAlongReferenceLine;
    case Host::WallReferenceEndsRelation: return Host::ConnectedAtReferenceEnds;
    case Host::WallIntersectionRelation: return Host::Intersecting;
    // Zero means an unknown relation type, and the caller refuses it. This works as long as none
    // of the project's relation kinds has the value 0.
    default: return 0;
    }
}

// The link of the target and the operator, or null.
const HostProject::SolidLink* FindLink(const HostProject::Project& project, const API_Guid& target, const API_Guid& op)
{
    // The direction counts: a link from A as target to B as operator is not found with the two
    // swapped. If a pair is linked more than once, the first link in the list is used.
    for (const HostProject::SolidLink& link : project.SolidLinks())
        if (link.target == target && link.operatorElement == op)
            return &link;
    return nullptr;
}

// The link's value by `read`, or APIERR_BADID when the two are not linked.
template <typename Value, typename Read>
GSErrCode ReadLink(const char* call, const API_Guid& target, const API_Guid& op, Value* out, Read read)
{
    // Only the target is looked up as an element. An unknown operator simply has no link, so both
    // cases answer APIERR_BADID, and `out` is written only when a link was found.
    return WithElement(call, target, out, [&](HostProject::Project& project, const HostProject::ProjectElement&) {
        const HostProject::SolidLink* link = FindLink(project, target, op);
        if (link == nullptr)
            return APIERR_BADID;
        *out = read(*link);
        return NoError;
    });
}

// The other ends of the links in which the element is `self`.
template <typename Self, typename Other>
GSErrCode LinkedElements(const char* call, const API_Guid& guid, GS::Array<API_Guid>* out, Self self, Other other)
{
    // `self` and `other` are pointers to the two ends of a link, so one loop answers both
    // directions: the operators of a target, or with the two swapped the targets of an operator.
    return WithElement(call, guid, out, [&](HostProject::Project& project, const HostProject::ProjectElement&) {
        // Emptied only after the element has been found, so a failed call leaves the caller's list
        // as it was. An element without links gives an empty list and NoError.
        out->Clear();
        for (const HostProject::SolidLink& link : project.SolidLinks())
            if (link.*self == guid)
                out->Push(link.*other);
        return NoError;
    });
}

} // namespace

namespace HostCalls {

GSErrCode ACAPI_Element_GetQuantities(Host::ModuleToken, const API_Guid& guid, const Host::QuantityParameters* parameters,
    API_Quantities* quantities, const Host::QuantityMask* mask)
{
    return WithElement("ACAPI_Element_GetQuantities", guid, quantities,
        [&](HostProject::Project& project, const HostProject::ProjectElement& element) {
            // Logged before the kind is tested, so a request for a kind without quantities is in
            // the log too. The parameters and the mask go into this line and do not change the
            // values answered.
            LogQuantityRequest(project, element, parameters, mask);
            // Filled in a local first, so that an unsupported kind leaves the caller's structure
            // untouched.
            Host::ElementQuantity values;
            if (!FillQuantities(element, values))
                return APIERR_BADPARS;
            // The four outputs are optional, and a null pointer means that part is not wanted.
            // Only the enclosing `quantities` has to be given.
            if (quantities->elements != nullptr)
                *quantities->elements = values;
            if (quantities->composites != nullptr) {
                // The list may come from an earlier element; without clearing it the layers of
                // both would stand one after the other.
                quantities->composites->Clear();
                for (const API_CompositeQuantity& layer : element.compositeQuantities)
                    quantities->composites->Push(layer);
            }
            // The lists by element part are answered empty, so the caller does not take entries of
            // an earlier call for this element's.
            if (quantities->elemPartQuantities != nullptr)
                quantities->elemPartQuantities->Clear();
            if (quantities->elemPartComposites != nullptr)
                quantities->elemPartComposites->Clear();
            return NoError;
        });
}

GSErrCode ACAPI_Element_GetWallRelations(Host::ModuleToken, const API_Guid& guid, Int32 relationKind,
    GS::Array<API_Guid>* related)
{
    return WithElement("ACAPI_Element_GetWallRelations", guid, related,
        [&](HostProject::Project&, const HostProject::ProjectElement& element) {
            // Translates the caller's relation type into the kind kept with the wall's relations;
            // the two sets of constants are separate and must not be compared directly.
            const Int32 connection = WallConnectionOf(relationKind);
            // Tested before the list is cleared, so a wrong element type or relation type leaves
            // the caller's list alone. A wall with no relation of the kind asked for gives an
            // empty list and NoError.
            if (element.Type() != Host::WallElement || connection == 0)
                return APIERR_BADPARS;
            related->Clear();
            for (const HostProject::Relation& relation : element.relations)
                if (relation.kind == connection)
                    related->Push(relation.element);
            return NoError;
        });
}

GSErrCode ACAPI_Element_GetZoneRelations(Host::ModuleToken, const API_Guid& guid, Host::ZoneRelations* relations)
{
    return WithElement("ACAPI_Element_GetZoneRelations", guid, relations,
        [&](HostProject::Project&, const HostProject::ProjectElement& element) {
            // Has to come before the reset that follows, so that asking for another kind of
            // element does not wipe the caller's record.
            if (element.Type() != Host::ZoneElement)
                return APIERR_BADPARS;
            *relations = Host::ZoneRelations{};
            // The record has just been replaced by an empty one, so these entries are not added to
            // old ones. Entries are pairs of list index and element, appended in stored order; an
            // index ZoneList does not know is passed over without an error.
            for (const auto& [list, related] : element.zoneRelated)
                if (GS::Array<API_Guid>* target = ZoneList(*relations, list))
                    target->Push(related);
            // Beam parts, wall parts and niches carry more than an identifier, so they have typed
            // lists of their own and do not go through ZoneList.
            for (const Host::ZoneBeamPart& part : element.zoneBeamParts)
                relations->beamParts.Push(part);
            for (const Host::ZoneWallPart& part : element.zoneWallParts)
                relations->wallParts.Push(part);
            for (const Host::ZoneNiche& niche : element.zoneNiches)
                relations->niches.Push(niche);
            return NoError;
        });
}

GSErrCode ACAPI_Element_SolidLink_GetOperators(Host::ModuleToken, const API_Guid& target, GS::Array<API_Guid>* operators)
{
    // Here the element asked about is the target, so links are matched on `target` and the
    // operators are collected.
    return LinkedElements("ACAPI_Element_SolidLink_GetOperators", target, operators, &HostProject::SolidLink::target,
        &HostProject::SolidLink::operatorElement);
}

GSErrCode ACAPI_Element_SolidLink_GetTargets(Host::ModuleToken, const API_Guid& operatorElement,
    GS::Array<API_Guid>* targets)
{
    // The same search with the two ends swapped. Mixing up the order of these arguments would
    // still compile, as both members have the same type.
    return LinkedElements("ACAPI_Element_SolidLink_GetTargets", operatorElement, targets,
        &HostProject::SolidLink::operatorElement, &HostProject::SolidLink::target);
}

GSErrCode ACAPI_Element_SolidLink_GetFlags(Host::ModuleToken, const API_Guid& target, const API_Guid& operatorElement,
    GSFlags* flags)
{
    // The flags belong to the pair and not to either element, so both identifiers are needed; an
    // element with several operators can have different flags for each.
    return ReadLink("ACAPI_Element_SolidLink_GetFlags", target, operatorElement, flags,
        [](const HostProject::SolidLink& link) { return link.flags; });
}

GSErrCode ACAPI_Element_SolidLink_GetOperation(Host::ModuleToken, const API_Guid& target,
    const API_Guid& operatorElement, GSType* operation)
{
    // Read from the same link as the flags, so for one pair the two calls succeed or fail alike
    // unless the target names a failure for just one of them.
    return ReadLink("ACAPI_Element_SolidLink_GetOperation", target, operatorElement, operation,
        [](const HostProject::SolidLink& link) { return link.operation; });
}

// The unnamed flag is accepted to keep the call's signature and does not affect the answer.
GSErrCode ACAPI_Element_GetIFCAttributes(Host::ModuleToken, const API_Guid& guid, bool,
    GS::Array<API_IFCAttribute>* attributes)
{
    return WithElement("ACAPI_Element_GetIFCAttributes", guid, attributes,
        [&](HostProject::Project&, const HostProject::ProjectElement& element) {
            attributes->Clear();
            // The stored texts are UTF-8 and are converted one by one. The order name, value, type
            // must match the order of the fields in API_IFCAttribute; all three are texts, so a
            // swap would not be noticed by the compiler.
            for (const HostProject::IfcAttribute& attribute : element.ifcAttributes)
                attributes->Push({GS::UniString::FromUtf8(attribute.name), GS::UniString::FromUtf8(attribute.value),
                    GS::UniString::FromUtf8(attribute.type)});
            return NoError;
        });
}

} // namespace HostCalls
