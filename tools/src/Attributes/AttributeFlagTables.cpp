/*
 * Translates between a header's flag word and boolean JSON members, in both directions, from one
 * table per attribute kind. WriteFlagMembers and ApplyFlagMembers walk the same table, so a new
 * entry takes effect in reading and writing alike. Bit meanings differ between kinds: 0x1 is
 * "is_hidden" for a layer but "is_fix_scale" for a line type, so the caller must pass the table
 * that fits.
 */
#include "Attributes/AttributeFlagTables.h"

#include <json/value.h>

namespace AttributeFlags {

const FlagTable& Layer()
{
    static const FlagTable table {{0x1, "is_hidden"}, {0x2, "is_locked"}, {0x4, "is_not_mine"},
        {0x10, "is_force_to_wire"}, {0x20, "is_xref"}};
    return table;
}

const FlagTable& LineType()
{
    static const FlagTable table {{0x1, "is_fix_scale"}, {0x2, "is_scale_with_plan"}};
    return table;
}

const FlagTable& Fill()
{
    static const FlagTable table {{0x1, "is_scale_with_plan"}, {0x2, "is_for_wall"}, {0x4, "is_for_poly"},
        {0x8, "is_for_cover"}, {0x400, "is_x_mirrored"}, {0x800, "is_y_mirrored"}};
    return table;
}

const FlagTable& Texture()
{
    static const FlagTable table {{0x1, "has_alpha_channel"}, {0x2, "is_fit_rectangle_middle"},
        {0x4, "is_fit_rectangle_central"}, {0x8, "is_transparency_pattern"}, {0x10, "is_bump_mapping"},
        {0x20, "is_diffuse_pattern"}, {0x40, "is_specular_pattern"}, {0x80, "is_amibient_pattern"},
        {0x100, "is_surface_pattern"}, {0x200, "is_random_shift"}, {0x400, "is_x_mirrored"}, {0x800, "is_y_mirrored"},
        {0x1000, "is_linked_to_material"}};
    return table;
}

void WriteFlagMembers(const FlagTable& table, UInt16 flags, Json::Value& out)
{
    for (const auto& [bit, member] : table)
        if ((flags & bit) != 0)
            out[member] = true;
}

// Starts from the current flags, so bits outside the table survive. With the Layer table, flags
// 0x3 and {"is_locked": false} give 0x1: bit 0x2 is cleared and "is_hidden", being absent, stays
// set.
UInt16 ApplyFlagMembers(const FlagTable& table, const Json::Value& in, UInt16 flags)
{
    for (const auto& [bit, member] : table) {
        const Json::Value& value = in[member];
        // An absent member reads as null through the const operator[], so it is skipped here like
        // a number or string, and its bit keeps its value.
        if (!value.isBool())
            continue;
        // The casts are needed because the bit operators promote UInt16 to int.
        flags = value.asBool() ? static_cast<UInt16>(flags | bit) : static_cast<UInt16>(flags & ~bit);
    }
    return flags;
}

} // namespace AttributeFlags
