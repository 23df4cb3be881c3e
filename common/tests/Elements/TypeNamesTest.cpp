/*
 * Checks the conversions between two enumerations and their names in both directions. A name is
 * found whatever its case, but its whole text must match, and other text gives the unknown value.
 * A number outside the enumeration is named error, which keeps it apart from the real value
 * unknown.
 */
#include <gtest/gtest.h>

#include <string>

#include "Elements/TAttributeType.h"
#include "Elements/TElementType.h"

namespace {

TEST(ElementTypeNames, EveryValueConvertsToItsNameAndBack)
{
    // The position in this table is the numeric value, so inserting or reordering enumerators
    // breaks the test. Its 19 names have to match the loop end of 18.
    const char* const names[] = {"unknown", "wall", "slab", "column", "beam", "roof", "shell", "door", "window",
        "skylight", "lamp", "object", "opening", "mesh", "morph", "curtain_wall", "stair", "railing", "zone"};
    for (int value = 0; value <= 18; ++value) {
        SCOPED_TRACE(value);
        const auto type = static_cast<TElementType>(value);
        EXPECT_STREQ(names[value], ElementTypeToString(type));
        EXPECT_EQ(type, ElementTypeFromString(ElementTypeToString(type)));
    }
}

TEST(AttributeTypeNames, EveryValueConvertsToItsNameAndBack)
{
    // 21 names for the values 0 to 20; a new value needs a name here and a higher loop end, and
    // moves the first refused number, 21, in OddInputs.
    const char* const names[] = {"unknown", "pen", "layer", "line", "fill", "sandwich", "surface_material", "city",
        "layer_combination", "zone_category", "font", "profile", "pen_table", "dimension_preference",
        "building_material", "texture", "story", "object", "design_option", "design_option_combination",
        "design_option_set"};
    for (int value = 0; value <= 20; ++value) {
        SCOPED_TRACE(value);
        const auto type = static_cast<TAttributeType>(value);
        EXPECT_STREQ(names[value], AttributeTypeToString(type));
        EXPECT_EQ(type, AttributeTypeFromString(AttributeTypeToString(type)));
    }
}

TEST(ElementTypeNames, OddInputs)
{
    // The last text holds six characters with a zero among them; a comparison that stops at the
    // zero would take it for wall.
    const struct {
        std::string text;
        TElementType expected;
    } names[] = {
        {"Curtain_Wall", EElementCurtainWall},
        {"WALL", EElementWall},
        {"curtain wall", EElementUnknown},
        {"walls", EElementUnknown},
        {" wall", EElementUnknown},
        {"wall ", EElementUnknown},
        {"", EElementUnknown},
        {std::string("wall\0x", 6), EElementUnknown},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, ElementTypeFromString(c.text));
    }
    EXPECT_STREQ("error", ElementTypeToString(static_cast<TElementType>(19)));
    EXPECT_STREQ("error", ElementTypeToString(static_cast<TElementType>(-1)));
    EXPECT_STREQ("unknown", ElementTypeToString(EElementUnknown));
}

TEST(AttributeTypeNames, OddInputs)
{
    // pen, pen_table and pen_tables share a beginning, so a match by prefix would give wrong
    // answers here.
    const struct {
        std::string text;
        TAttributeType expected;
    } names[] = {
        {"PEN", EAttributePen},
        {"pen_table", EAttributePenTable},
        {"Pen_Table", EAttributePenTable},
        {"Design_Option_Set", EAttributeDesignOptionSet},
        {"pen_tables", EAttributeUnknown},
        {"surface material", EAttributeUnknown},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, AttributeTypeFromString(c.text));
    }
    EXPECT_STREQ("error", AttributeTypeToString(static_cast<TAttributeType>(21)));
    EXPECT_STREQ("error", AttributeTypeToString(static_cast<TAttributeType>(-1)));
}

} // namespace
