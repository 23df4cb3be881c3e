#pragma once
// What the host answers about an element beyond its record and memo: its
// quantities (ACAPI_Element_GetQuantities), the elements related to a zone
// (ACAPI_Element_GetZoneRelations), its solid-element links
// (ACAPI_Element_SolidLink_...) and its IFC attributes
// (ACAPI_Element_GetIFCAttributes).
#include <vector>

#include "Api/ApiGuid.h"
#include "Api/Geometry.h"
#include "GS/Array.h"
#include "GS/GSTypes.h"
#include "GS/UniString.h"

namespace Host {

// Which quantities to compute, one bit per quantity: every byte 0xFF asks for all.
struct QuantityMask {
    UInt8 bytes[32] = {};
};

// The parameters of a quantity calculation: openings smaller than this area are
// not deducted.
struct QuantityParameters {
    double minOpeningSize = 0.0;
};

// The quantities of one kind. The host keeps an element's quantities by these
// names; a value it does not keep is 0. "...Cond" values are the host's second
// computation of a net value (with its opening conditions), which callers take
// when the first is not positive.
struct WallQuantity {
    double grossVolume, volume, volumeCond, perimeter, area, referenceLength, insideLength, minHeight, maxHeight;
    double grossInsideSurface, insideSurface, insideSurfaceCond;
    double grossOutsideSurface, outsideSurface, outsideSurfaceCond, edgeSurface;
};

// Slabs, roofs and shells: "area" is the roof's projected area, "referenceArea"
// the shell's reference-surface area, whose gross outer surface is
// "grossReferenceSurface".
struct PlateQuantity {
    double grossVolume, volume, volumeCond, perimeter, area, referenceArea;
    double grossBottomSurface, bottomSurface, bottomSurfaceCond;
    double grossTopSurface, grossReferenceSurface, topSurface, topSurfaceCond;
    double grossEdgeSurface, edgeSurface, edgeSurfaceCond;
};

struct ColumnQuantity {
    double area, perimeter;
    double coreGrossVolume, coreVolume, coreGrossSurface, coreSurface, coreGrossTopBottomSurface, coreTopSurface,
        coreBottomSurface;
    double veneerGrossVolume, veneerVolume, veneerGrossSurface, veneerSurface, veneerGrossTopBottomSurface,
        veneerTopSurface, veneerBottomSurface;
};

struct BeamQuantity {
    double grossVolume, volume, rightLength, leftLength;
    double topSurface, bottomSurface, leftSurface, rightSurface, endSurface;
};

// Doors and windows.
struct WindowQuantity {
    double grossSurface, surface, grossVolume, volume;
    double revealWidth, revealHeight, oppositeWidth, oppositeHeight;
    double nominalRevealWidth, nominalRevealHeight, nominalOppositeWidth, nominalOppositeHeight;
    double sillHeight, revealSillHeight, oppositeSillHeight;
    double headHeight, revealHeadHeight, oppositeHeadHeight;
};

struct SkylightQuantity {
    double width, height, surface, volume, sillHeight, headerHeight;
};

// Objects and lamps.
struct ObjectQuantity {
    double surface, volume;
};

struct ZoneQuantity {
    double area, netArea, calculatedArea, perimeter, holesPerimeter, wallsPerimeter, netPerimeter;
    double totalCorners, concaveCorners, wallsSurface, doorsWidth, doorsSurface, windowsWidth, windowsSurface,
        volume;
};

// The quantities of an element: the block of its kind is filled.
struct ElementQuantity {
    WallQuantity wall {};
    PlateQuantity plate {}; // slabs, roofs, shells
    ColumnQuantity column {};
    BeamQuantity beam {};
    WindowQuantity window {}; // doors, windows
    SkylightQuantity skylight {};
    ObjectQuantity object {}; // objects, lamps
    ZoneQuantity zone {};
};

} // namespace Host

// One layer of a composite structure: its building material, volume and surface,
// and the element part it belongs to (null for the element itself).
struct API_CompositeQuantity {
    Int16 buildingMaterial = 0;
    double volume = 0.0;
    double projectedArea = 0.0;
    API_Guid elementPart;
};

// The quantities of one element part (a segment of a column or beam).
struct API_ElemPartQuantity {
    API_Guid elementPart;
    Host::ElementQuantity quantity;
};

// One layer of an element part.
struct API_ElemPartCompositeQuantity {
    API_Guid elementPart;
    API_CompositeQuantity layer;
};

// Where the host writes an element's quantities: every pointer may be null.
struct API_Quantities {
    Host::ElementQuantity* elements = nullptr;
    GS::Array<API_CompositeQuantity>* composites = nullptr;
    GS::Array<API_ElemPartQuantity>* elemPartQuantities = nullptr;
    GS::Array<API_ElemPartCompositeQuantity>* elemPartComposites = nullptr;
};

namespace Host {

// A part of a wall that bounds a zone, with the host's edge index and the
// part's two values (from and to along the wall).
struct ZoneWallPart {
    API_Guid guid;
    Int32 edge = 0;
    double a = 0.0;
    double b = 0.0;
};

struct ZoneBeamPart {
    API_Guid guid;
    double a = 0.0;
    double b = 0.0;
};

// A niche of a zone: its height and its polygon as a memo holds one: 1-based
// points (coords[0] unused), each contour closed by its first point again,
// contourEnds[i] the index of contour i's closing point (contourEnds[0] = 0),
// and the arcs.
struct ZoneNiche {
    double height = 0.0;
    std::vector<Coord> coords;
    std::vector<Int32> contourEnds;
    std::vector<PolyArc> arcs;
};

// The elements related to a zone, by kind. Curtain walls have five lists of
// parts, railings sixteen.
struct ZoneRelations {
    GS::Array<API_Guid> columns, objects, lamps, windows, doors;
    GS::Array<API_Guid> curtainWallParts[5];
    GS::Array<API_Guid> skylights, roofs, shells, morphs, stairs;
    GS::Array<API_Guid> railingParts[16];
    GS::Array<ZoneBeamPart> beamParts;
    GS::Array<ZoneWallPart> wallParts;
    GS::Array<ZoneNiche> niches;
};

// Solid-element link flags.
enum SolidLinkFlag : GSFlags { SolidLinkOperatorAttributes = 1, SolidLinkIgnoreHoles = 4 };

// The kinds of a wall's relations (ACAPI_Element_GetRelations with a
// Host::WallRelationLists): joined at its begin, at its end, along its
// reference line, at the ends of its reference line, crossing it.
enum WallRelationKind : Int32 {
    WallBeginRelation = 0,
    WallEndRelation = 1,
    WallReferenceLineRelation = 2,
    WallReferenceEndsRelation = 3,
    WallIntersectionRelation = 4,
};

} // namespace Host

// An IFC attribute of an element: its name, value and type texts.
struct API_IFCAttribute {
    GS::UniString attributeName;
    GS::UniString attributeValue;
    GS::UniString attributeType;
};
