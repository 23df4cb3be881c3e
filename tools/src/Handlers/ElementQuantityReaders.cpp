/*
 * Turns the quantities the host wrote into a TQuantityData into the holder of the element's kind.
 * A reader expects the request to have succeeded already and the called function to match the
 * element's kind, since it picks its own member of the quantities without checking. Readers that
 * take composite layers append them first through AddCompositeLayers and then assign the kind's
 * values; the zone reader has no layers. Walls, slabs, roofs and shells pass gross and net values
 * through SetPair, which can replace the net value, while the other kinds store the host's net
 * values directly.
 */
#include "Handlers/ElementQuantityReaders.h"

#include "Api/ElementTypes.h"
#include "Elements/TBeamInfo.h"
#include "Elements/TColumnInfo.h"
#include "Elements/TDoorInfo.h"
#include "Elements/THorizontalStructureQuantities.h"
#include "Elements/TObjectInfo.h"
#include "Elements/TSkylightInfo.h"
#include "Elements/TWallInfo.h"
#include "Elements/TZoneInfo.h"

namespace {

// The net value, or the host's second one when it is not positive.
double Net(double first, double second)
{
    // A NaN also fails the comparison and gives the second value. The second value is not tested
    // itself, so 0 and -1 give -1.
    return first > 0.0 ? first : second;
}

void SetPair(TGrossNet& pair, double gross, double net, double netFallback)
{
    // Only the net value can be replaced: a gross of 10 with a net of 0 and a fallback of 8 is
    // stored as 10 and 8.
    pair.Set(gross, Net(net, netFallback));
}

} // namespace

// Layers are appended to those the holder already has, so reading twice into one holder would list
// them twice.
void AddCompositeLayers(const ElementHandler::TQuantityData& data, TCompositeQuantities& holder)
{
    for (const API_CompositeQuantity& composite : data.composites) {
        TLayerQuantity& layer = holder.AddLayer();
        layer.building_material = composite.buildingMaterial;
        layer.volume = composite.volume;
        // A projected area of exactly 0 leaves the layer's surface as AddLayer made it, instead of
        // storing a zero.
        if (composite.projectedArea != 0.0)
            layer.surface = composite.projectedArea;
        // The component is a position in the part list, or -1 when the layer's part is not listed
        // there.
        layer.component = data.PartPosition(composite.elementPart);
    }
}

// The quantities come from the host's answer except the two thicknesses, which are the element's
// own settings at its start and end.
void ReadWallQuantities(const ElementHandler::TQuantityData& data, const API_Element& element,
    TWallQuantitiesHolder& holder)
{
    AddCompositeLayers(data, holder);
    const Host::WallQuantity& wall = data.quantities.wall;
    SetPair(holder.volume, wall.grossVolume, wall.volume, wall.volumeCond);
    holder.perimeter = wall.perimeter;
    holder.area = wall.area;
    // Here the pair carries two different measures rather than gross and net: the reference line's
    // length, then the inside length. Height below uses its pair for minimum and maximum in the
    // same way.
    holder.length.Set(wall.referenceLength, wall.insideLength);
    holder.height.Set(wall.minHeight, wall.maxHeight);
    holder.thickness.Set(element.wall.thickness, element.wall.endThickness);
    SetPair(holder.interior_surface, wall.grossInsideSurface, wall.insideSurface, wall.insideSurfaceCond);
    SetPair(holder.exterior_surface, wall.grossOutsideSurface, wall.outsideSurface, wall.outsideSurfaceCond);
    // The exchange has to follow both SetPair calls, as it swaps finished pairs. With an inside
    // net of 12 and an outside net of 15, a flipped wall ends with 15 as interior and 12 as
    // exterior.
    if (element.wall.flipped)
        holder.interior_surface.Swap(holder.exterior_surface);
    holder.edge_surface = wall.edgeSurface;
}

// The bottom face counts as interior and the top face as exterior. The thickness must be stored
// before the area, which is derived from it: a gross volume of 6 and a thickness of 0.3 give an
// area of 20.
void ReadSlabQuantities(const ElementHandler::TQuantityData& data, const API_Element& element,
    THorizontalStructureQuantitiesHolder& holder)
{
    AddCompositeLayers(data, holder);
    const Host::PlateQuantity& slab = data.quantities.plate;
    SetPair(holder.volume, slab.grossVolume, slab.volume, slab.volumeCond);
    holder.perimeter = slab.perimeter;
    holder.thickness = element.slab.thickness;
    // A thickness of 0 or less would give infinity or NaN, which JSON cannot carry.
    holder.area = holder.thickness > 0.0 ? slab.grossVolume / holder.thickness : 0.0;
    SetPair(holder.interior_surface, slab.grossBottomSurface, slab.bottomSurface, slab.bottomSurfaceCond);
    SetPair(holder.exterior_surface, slab.grossTopSurface, slab.topSurface, slab.topSurfaceCond);
    SetPair(holder.edge_surface, slab.grossEdgeSurface, slab.edgeSurface, slab.edgeSurfaceCond);
}

// The flag must agree with the element's kind, because it also decides whether the thickness is
// read from the shell or the roof settings.
void ReadPlateQuantities(const ElementHandler::TQuantityData& data, const API_Element& element, bool shell,
    THorizontalStructureQuantitiesHolder& holder)
{
    AddCompositeLayers(data, holder);
    const Host::PlateQuantity& plate = data.quantities.plate;
    SetPair(holder.volume, plate.grossVolume, plate.volume, plate.volumeCond);
    holder.perimeter = plate.perimeter;
    holder.area = shell ? plate.referenceArea : plate.area;
    holder.thickness = shell ? element.shell.thickness : element.roof.thickness;
    SetPair(holder.interior_surface, plate.grossBottomSurface, plate.bottomSurface, plate.bottomSurfaceCond);
    // Only the gross value depends on the flag; the net value and its fallback are the top surface
    // for both kinds.
    SetPair(holder.exterior_surface, shell ? plate.grossReferenceSurface : plate.grossTopSurface, plate.topSurface,
        plate.topSurfaceCond);
    SetPair(holder.edge_surface, plate.grossEdgeSurface, plate.edgeSurface, plate.edgeSurfaceCond);
}

// Core and veneer are kept apart, each with gross and net pairs that are stored without a
// fallback, so a net of 0 stays 0.
void ReadColumnQuantities(const ElementHandler::TQuantityData& data, const API_Element&,
    TColumnQuantitiesHolder& holder)
{
    AddCompositeLayers(data, holder);
    const Host::ColumnQuantity& column = data.quantities.column;
    holder.area = column.area;
    holder.perimeter = column.perimeter;
    holder.core_volume.Set(column.coreGrossVolume, column.coreVolume);
    holder.core_surface.Set(column.coreGrossSurface, column.coreSurface);
    // The host gives one gross value for the two end faces, so top and bottom share it and differ
    // only in their net values. The veneer's end faces below work the same way.
    holder.core_top_surface.Set(column.coreGrossTopBottomSurface, column.coreTopSurface);
    holder.core_bottom_surface.Set(column.coreGrossTopBottomSurface, column.coreBottomSurface);
    holder.veneer_volume.Set(column.veneerGrossVolume, column.veneerVolume);
    holder.veneer_surface.Set(column.veneerGrossSurface, column.veneerSurface);
    holder.veneer_top_surface.Set(column.veneerGrossTopBottomSurface, column.veneerTopSurface);
    holder.veneer_bottom_surface.Set(column.veneerGrossTopBottomSurface, column.veneerBottomSurface);
}

void ReadBeamQuantities(const ElementHandler::TQuantityData& data, const API_Element&, TBeamQuantitiesHolder& holder)
{
    AddCompositeLayers(data, holder);
    const Host::BeamQuantity& beam = data.quantities.beam;
    // Here the fallback goes the other way: a gross volume that is not positive takes the net one,
    // so a gross of 0 and a net of 1.2 give 1.2 twice, while the net is stored unchanged.
    holder.volume.Set(beam.grossVolume > 0.0 ? beam.grossVolume : beam.volume, beam.volume);
    // The right length is the first of the pair and the left one the second.
    holder.length.Set(beam.rightLength, beam.leftLength);
    holder.top_surface = beam.topSurface;
    holder.bottom_surface = beam.bottomSurface;
    holder.left_surface = beam.leftSurface;
    holder.right_surface = beam.rightSurface;
    holder.ends_surface = beam.endSurface;
}

void ReadDoorWindowQuantities(const ElementHandler::TQuantityData& data, const API_Element&,
    TDoorQuantitiesHolder& holder)
{
    AddCompositeLayers(data, holder);
    const Host::WindowQuantity& window = data.quantities.window;
    holder.surface.Set(window.grossSurface, window.surface);
    holder.volume.Set(window.grossVolume, window.volume);
    // These four sizes are filled by position, height before width; swapping the two would compile
    // and exchange them silently.
    holder.reveal = {window.revealHeight, window.revealWidth};
    holder.opposite = {window.oppositeHeight, window.oppositeWidth};
    holder.nominal_reveal = {window.nominalRevealHeight, window.nominalRevealWidth};
    holder.nominal_opposite = {window.nominalOppositeHeight, window.nominalOppositeWidth};
    // The order in both triples is the plain height, then the one at the reveal side, then the one
    // at the opposite side.
    holder.sill_height = {window.sillHeight, window.revealSillHeight, window.oppositeSillHeight};
    holder.head_height = {window.headHeight, window.revealHeadHeight, window.oppositeHeadHeight};
}

void ReadSkylightQuantities(const ElementHandler::TQuantityData& data, const API_Element&,
    TSkylightQuantitiesHolder& holder)
{
    AddCompositeLayers(data, holder);
    const Host::SkylightQuantity& skylight = data.quantities.skylight;
    holder.width = skylight.width;
    holder.height = skylight.height;
    holder.surface = skylight.surface;
    holder.volume = skylight.volume;
    holder.sill_height = skylight.sillHeight;
    holder.header_height = skylight.headerHeight;
}

void ReadObjectQuantities(const ElementHandler::TQuantityData& data, const API_Element&,
    TObjectQuantitiesHolder& holder)
{
    AddCompositeLayers(data, holder);
    holder.surface = data.quantities.object.surface;
    holder.volume = data.quantities.object.volume;
}

// Needs no element and adds no layers. The host's plain area and perimeter become the gross
// values, beside the net ones it computes separately.
void ReadZoneQuantities(const ElementHandler::TQuantityData& data, TZoneQuantitiesHolder& holder)
{
    const Host::ZoneQuantity& zone = data.quantities.zone;
    holder.gross_area = zone.area;
    holder.net_area = zone.netArea;
    holder.calculated_area = zone.calculatedArea;
    holder.gross_perimeter = zone.perimeter;
    holder.holes_perimeter = zone.holesPerimeter;
    holder.walls_perimeter = zone.wallsPerimeter;
    holder.net_perimeter = zone.netPerimeter;
    // The record keeps its corner counts as 32-bit signed integers, hence the explicit
    // conversions.
    holder.total_corners = static_cast<int32_t>(zone.totalCorners);
    holder.concave_corners = static_cast<int32_t>(zone.concaveCorners);
    holder.walls_surface = zone.wallsSurface;
    holder.doors_width = zone.doorsWidth;
    holder.doors_surface = zone.doorsSurface;
    holder.windows_width = zone.windowsWidth;
    holder.windows_surface = zone.windowsSurface;
    holder.volume = zone.volume;
}
