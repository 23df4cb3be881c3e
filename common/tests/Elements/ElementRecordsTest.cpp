/*
 * Builds element records through CreateElementInfo or directly and checks their state before
 * anything fills them. The factory maps a kind to a record class, stores the id and kind in the
 * header and hands the minimum opening size to the quantities of walls, slabs, roofs and shells.
 * Further tests follow the raw pointers by which plain structures reach the lists of their
 * holders, and what copying does to them. The last test covers the small value types for ranges,
 * gross and net pairs and three-state flags.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "Diagnostics/exceptions.h"
#include "Elements/CreateElementInfo.h"
#include "Elements/TBeamInfo.h"
#include "Elements/TBool3.h"
#include "Elements/TColumnInfo.h"
#include "Elements/TDoorInfo.h"
#include "Elements/TGrossNet.h"
#include "Elements/TLampInfo.h"
#include "Elements/TObjectInfo.h"
#include "Elements/TOpeningInfo.h"
#include "Elements/TRange.h"
#include "Elements/TRoofInfo.h"
#include "Elements/TShellInfo.h"
#include "Elements/TSkylightInfo.h"
#include "Elements/TSlabInfo.h"
#include "Elements/TWallInfo.h"
#include "Elements/TZoneInfo.h"

namespace {

const TStringId kId("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

// Kinds are given as plain numbers, so renumbering an enumerator fails here even if the factory is
// changed along with it.
TEST(CreateElementInfo, MakesTheRecordOfEachKind)
{
    const struct {
        int type;
        // typeid compares the exact dynamic type, so a record of a class derived from the expected
        // one would not pass.
        const std::type_info& record;
    } kinds[] = {
        {1, typeid(TWallInfo)},
        {2, typeid(TSlabInfo)},
        {3, typeid(TColumnInfo)},
        {4, typeid(TBeamInfo)},
        {5, typeid(TRoofInfo)},
        {6, typeid(TShellInfo)},
        {7, typeid(TDoorInfo)},
        {8, typeid(TWindowInfo)},
        {9, typeid(TSkylightInfo)},
        {10, typeid(TLampInfo)},
        {11, typeid(TObjectInfo)},
        {12, typeid(TOpeningInfo)},
        {18, typeid(TZoneInfo)},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.type);
        const auto info = CreateElementInfo(static_cast<TElementType>(kind.type), kId, 0.5);
        // This has to stop the test on null: the lines after it dereference the pointer, and
        // typeid on a dereferenced null pointer throws.
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(kind.record, typeid(*info));
        EXPECT_EQ(kind.type, info->header.type);
        EXPECT_STREQ(kId, info->header.id);
    }
}

// Kinds 13 to 17 lie in the gap between opening and zone, and 0, 19 and -1 lie outside the
// supported numbers. All must raise the exception, so callers need no null check for an
// unsupported kind.
TEST(CreateElementInfo, RefusesKindsWithoutRecord)
{
    for (const int type : {0, 13, 14, 15, 16, 17, 19, -1}) {
        SCOPED_TRACE(type);
        try {
            CreateElementInfo(static_cast<TElementType>(type), kId, 0);
            FAIL() << "no exception";
        } catch (const KXException& error) {
            EXPECT_STREQ("Unsupported element type", error.what());
        }
    }
}

TEST(ElementRecords, HeaderStartsUnset)
{
    const auto info = CreateElementInfo(EElementWall, kId, 0.25);
    const TElementInfoHeader& header = info->header;
    // The smallest int32 marks a floor that was not set, because 0 and negative numbers are
    // ordinary floors. Layer has no such marker and starts at 0, and renovation starts as existing
    // rather than undefined.
    EXPECT_EQ(std::numeric_limits<int32_t>::min(), header.floor);
    EXPECT_EQ(0, header.layer);
    EXPECT_EQ(TElementInfoHeader::EExisting, header.renovation);
    EXPECT_FALSE(header.group || header.hotlink || header.renovation_filter || header.team_owner ||
        header.team_lock || header.design_option);
    EXPECT_EQ(0.0, info->geometry.outside_normal.x + info->geometry.outside_normal.y + info->geometry.outside_normal.z);
    EXPECT_TRUE(info->geometry.shapes.empty() && info->geometry.materials.empty());
    EXPECT_TRUE(info->solid_operations.operators.empty() && info->solid_operations.targets.empty());
    EXPECT_TRUE(info->user_data.IsDefault());
}

TEST(ElementRecords, InitialValuesPerKind)
{
    const auto wall = CreateElementInfo(EElementWall, kId, 0.25);
    // The cast is to a reference, so a wrong record class throws std::bad_cast instead of giving a
    // null pointer. The reference points into the record, which must outlive it.
    const TWallInfo& w = dynamic_cast<const TWallInfo&>(*wall);
    EXPECT_FALSE(w.attributes.has_doors.IsSet());
    EXPECT_FALSE(w.attributes.has_windows.IsSet());
    // The factory's third argument ends up here and not in the placement, whose thickness stays 0.
    EXPECT_EQ(0.25, w.quantities.min_opening_size);
    EXPECT_EQ(0.0, w.placement.thickness);
    EXPECT_FALSE(w.quantities.HasLayers());

    // Slab, roof and shell share one quantities base, so one cast serves all three. The value 0.75
    // is exact in binary, which makes EXPECT_EQ on a double dependable.
    for (const TElementType type : {EElementSlab, EElementRoof, EElementShell}) {
        const auto info = CreateElementInfo(type, kId, 0.75);
        const auto& quantities = dynamic_cast<const THorizontalStructureQuantitiesHolder&>(info->GetQuantities());
        EXPECT_EQ(0.75, quantities.min_opening_size) << ElementTypeToString(type);
    }

    for (const TElementType type : {EElementDoor, EElementWindow}) {
        const auto info = CreateElementInfo(type, kId, 0);
        const auto& door = dynamic_cast<const TDoorWindowInfo&>(*info);
        // A new door is fixed at its center, but reading a placement without fix_point changes
        // that to begin. A record that was read therefore differs from a fresh one even when the
        // JSON is empty.
        EXPECT_EQ(TDoorPlacement::ECenter, door.placement.fix_point);
        EXPECT_FALSE(door.placement.direction_z_as_wall);
        EXPECT_EQ(0.0, door.attributes.width + door.attributes.height);
    }
    const auto opening = CreateElementInfo(EElementOpening, kId, 0);
    EXPECT_EQ(TDoorPlacement::ECenter, dynamic_cast<const TOpeningInfo&>(*opening).placement.fix_point);

    const auto object = CreateElementInfo(EElementObject, kId, 0);
    const TObjectInfo& o = dynamic_cast<const TObjectInfo&>(*object);
    // The ratios start at 1, unlike the numbers of the other kinds checked here, which start at 0.
    EXPECT_EQ(1.0, o.placement.x_ratio);
    EXPECT_EQ(1.0, o.placement.y_ratio);
    EXPECT_EQ('\0', o.attributes.document_name[0]);
    // All three flags start unset, which differs from false: only IsSet can tell the two apart.
    EXPECT_FALSE(o.attributes.is_placeable.IsSet() || o.attributes.is_template.IsSet() ||
        o.attributes.missing_definition.IsSet());

    const auto lamp = CreateElementInfo(EElementLamp, kId, 0);
    const TLampInfo& l = dynamic_cast<const TLampInfo&>(*lamp);
    EXPECT_EQ(0.0, l.attributes.red + l.attributes.green + l.attributes.blue);

    const auto zone = CreateElementInfo(EElementZone, kId, 0);
    const TZoneInfo& z = dynamic_cast<const TZoneInfo&>(*zone);
    EXPECT_EQ(0.0, z.placement.pos_x + z.quantities.volume + z.attributes.room_height);
    EXPECT_FALSE(z.attributes.is_manual);
    // self_link holds the address of the placement inside the record itself, so it is valid only
    // while the record lives.
    EXPECT_EQ(&z.placement, static_cast<const TZonePlacement&>(z.placement).self_link);
}

// The links are raw pointers set up when a record is built, aimed at lists and bases inside the
// same record. They own nothing, so whoever follows one depends on the record still being alive.
TEST(ElementRecords, LinksReachTheHoldersLists)
{
    auto beam = std::make_unique<TBeamInfo>(kId);
    EXPECT_EQ(&beam->attributes.segments, beam->attributes.segments_link);
    EXPECT_EQ(&beam->quantities.segments, beam->quantities.segments_link);
    // The quantities holder is itself a TCompositeQuantities, so the link points at that base
    // part. The cast selects the address of the base, which need not equal the address of the
    // holder.
    EXPECT_EQ(static_cast<TCompositeQuantities*>(&beam->quantities), beam->quantities.layers_link);
    EXPECT_EQ(static_cast<TElementPlacement*>(&beam->placement), beam->placement.placement_link);

    // A plain structure copied out of its holder still reaches the holder's lists.
    auto column = std::make_unique<TColumnInfo>(kId);
    // Copying to the plain type drops the holder's own list but keeps the pointer to it. The
    // segment is added after the copy and is still seen through it, which proves that the link
    // shares the list and is no snapshot.
    const TColumnAttributes copied = column->attributes;
    column->attributes.AddSegment().id = "segment";
    ASSERT_EQ(1u, copied.segments_link->size());
    EXPECT_STREQ("segment", copied.segments_link->front().id);

    auto door = std::make_unique<TDoorInfo>(kId);
    EXPECT_EQ(&door->attributes.parameters, door->attributes.parameters_link);
    auto opening = std::make_unique<TOpeningInfo>(kId);
    // Code that walks parameters through the link must check for null, since an opening has none
    // while doors and skylights do.
    EXPECT_EQ(nullptr, opening->attributes.parameters_link) << "openings have no parameters";
    auto skylight = std::make_unique<TSkylightInfo>(kId);
    EXPECT_EQ(&skylight->attributes.parameters, skylight->attributes.parameters_link);
}

TEST(ElementRecords, SegmentsAndLayersStartAtZero)
{
    TBeamAttributesHolder attributes;
    // AddSegment returns a reference to the new segment, so callers fill it in place, as the
    // column test above does with its id.
    const TBeamSegmentAttributes& segment = attributes.AddSegment();
    EXPECT_FALSE(segment.id || segment.structure.id || segment.left_building_material);
    EXPECT_EQ(0, segment.beam_type);
    TColumnQuantitiesHolder quantities;
    EXPECT_EQ(0.0, quantities.AddSegment().veneer_volume.gross);

    TCompositeQuantities layers;
    EXPECT_FALSE(layers.HasLayers());
    const TLayerQuantity& layer = layers.AddLayer();
    EXPECT_EQ(0, layer.component);
    EXPECT_EQ(0.0, layer.volume);
    EXPECT_TRUE(layers.HasLayers());
    EXPECT_EQ(1, layers.GetLayersCount());
    // Comparing addresses shows that GetLayer returns the stored layer itself, not a copy.
    EXPECT_EQ(&layers.layers[0], &layers.GetLayer(0));
    // With one layer, index 0 is the only valid one. The index is checked at both ends, so 1 and
    // -1 both throw instead of reading outside the list.
    EXPECT_THROW(layers.GetLayer(1), std::out_of_range);
    EXPECT_THROW(layers.GetLayer(-1), std::out_of_range);
}

// Copying takes self_link over unchanged, so a copy leads back to the source's lists and not to
// its own. A copy that outlives the original is left with a dangling link.
TEST(ElementRecords, ACopiedZonePlacementStillPointsAtTheOriginal)
{
    TZonePlacement original;
    original.wall_parts.push_back({TStringId("wall"), 1, 0, 1});
    const TZonePlacement copy = original;
    EXPECT_EQ(&original, copy.self_link);
    TZonePlacement assigned;
    // Before this line the link of the target pointed at itself; assignment overwrites it with the
    // address of the original.
    assigned = original;
    EXPECT_EQ(&original, assigned.self_link);
    EXPECT_EQ(1u, assigned.self_link->wall_parts.size());
}

TEST(SmallValues, RangeGrossNetAndBool3)
{
    TRange range;
    // Set accepts its bounds in either order: 5 and 2 give a minimum of 2 and a maximum of 5.
    // Assigning a single number sets both ends to it.
    range.Set(5, 2);
    EXPECT_EQ(2.0, range.min);
    EXPECT_EQ(5.0, range.max);
    range = 3.5;
    EXPECT_EQ(3.5, range.min);
    EXPECT_EQ(3.5, range.max);

    TGrossNet pair;
    // Set takes gross first, while the object stores net first. Code that relies on the memory
    // layout must therefore not follow the argument order.
    pair.Set(10, 8);
    EXPECT_EQ(10.0, pair.gross);
    EXPECT_EQ(8.0, pair.net);
    double memory[2];
    // Ensures that the pair is exactly two doubles, so the copy below neither overruns the array
    // nor includes padding.
    static_assert(sizeof(memory) == sizeof(TGrossNet));
    std::memcpy(memory, &pair, sizeof(memory));
    EXPECT_EQ(8.0, memory[0]) << "net comes first in memory";
    TGrossNet other;
    other.Set(1, 2);
    pair.Swap(other);
    EXPECT_EQ(1.0, pair.gross);
    EXPECT_EQ(2.0, pair.net);
    EXPECT_EQ(10.0, other.gross);

    const TBool3 no(false);
    EXPECT_TRUE(no.IsSet());
    EXPECT_FALSE(static_cast<bool>(no));
    const TBool3 yes(true);
    EXPECT_TRUE(static_cast<bool>(yes));
    // Unset and false both convert to false, so code that needs the difference must ask IsSet
    // first.
    const TBool3 unset(EBool3Unset);
    EXPECT_FALSE(unset.IsSet());
    EXPECT_FALSE(static_cast<bool>(unset));
    // The flag must stay the size of an int32_t; adding a member to it would break this at compile
    // time.
    static_assert(sizeof(TBool3) == sizeof(int32_t));
}

} // namespace
