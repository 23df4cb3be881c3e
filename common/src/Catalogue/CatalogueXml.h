#pragma once
// The reading rules of the material catalogue: element texts as text, reals,
// integers, 16-bit values, flags and "true" tests; colours; the names known only by
// their hash; free attributes; printed elements; and a table of per-child rules
// applied by exact name. Internal to the library.
#include <cstdint>
#include <string>
#include <string_view>

#include <tinyxml.h>

#include "Catalogue/CatalogueValues.h"
#include "Catalogue/KXFreeAttributeHolder.h"

namespace CatalogueXml {

// Names of the catalogue that are known only by their 31-multiplier hash (the
// signed 32-bit value of CUtils::JavaHash).
// A second element whose text is a building material's manufacturer.
constexpr int32_t kManufacturerHash = -1740383215;
// Elements that building materials pass over; the second one composites too.
constexpr int32_t kIgnoredMaterialHash = -1937913686;
constexpr int32_t kIgnoredItemHash = -551405260;
// The element whose text is a fill's texture name.
constexpr int32_t kTextureNameHash = -858993460;

// The element's text; empty when its first child is not a text.
std::string Text(const TiXmlElement& element);
bool HasText(const TiXmlElement& element);
// The text as a whole real number ("." as the decimal point); 0 when it is not one.
double Real(const TiXmlElement& element);
// The leading decimal integer of the text, kept in 32 bits; 0 when there is none.
int32_t Integer(const TiXmlElement& element);
// The integer cut to 16 bits, sign-extended.
int32_t Short(const TiXmlElement& element);
// True when the integer is 1.
bool Flag(const TiXmlElement& element);
// 1 when the text is exactly "true", else 0.
int32_t TrueTest(const TiXmlElement& element);
// The point of the element's children "X" and "Y", each 0 when missing.
Point2D Point(const TiXmlElement& element);

// "(r,g,b)" with each part 0 to 255 as a fraction of 255; text before "(" is
// skipped, a part that is not wholly a number is 0, and without a closing ")"
// blue runs to the end of the text.
ColorRGB ParseColorRGB(std::string_view text);

// True when the 31-multiplier hash of the name is the value.
bool HasNameHash(const TiXmlElement& element, int32_t hash);
// True for the identifier child "korvexID" in any case.
bool IsIdentifier(const TiXmlElement& element);
// The first child element with that name in any case; null when there is none.
const TiXmlElement* FirstChildIgnoringCase(const TiXmlElement& element, std::string_view name);
// The attribute with that name in any case; the default when there is none.
std::string AttributeIgnoringCase(const TiXmlElement& element, std::string_view name, const std::string& defaultValue);

// The element with its attributes and descendants on one line.
std::string Printed(const TiXmlElement& element);
// An element with text becomes a free attribute appended to the holder: its name,
// its "Guid" attribute and its text. False, nothing appended, without text.
bool AppendFreeAttribute(const TiXmlElement& element, KXFreeAttributeHolder& holder);

// The OR of the bits whose words the text contains.
struct WordBit {
    std::string_view word;
    int32_t bit;
};
template <size_t N>
int32_t BitsOfWords(const std::string& text, const WordBit (&words)[N])
{
    int32_t bits = 0;
    for (const WordBit& entry : words)
        if (text.find(entry.word) != std::string::npos)
            bits |= entry.bit;
    return bits;
}

// A rule for a child element of an exact name that sets part of a record.
template <typename Record>
struct ChildRule {
    std::string_view name;
    void (*read)(const TiXmlElement& child, Record& record);
};
// Applies the rule of the child's name; false when no rule names it.
template <typename Record, size_t N>
bool ApplyChildRule(const ChildRule<Record> (&rules)[N], const TiXmlElement& child, Record& record)
{
    for (const ChildRule<Record>& rule : rules)
        if (child.ValueStr() == rule.name) {
            rule.read(child, record);
            return true;
        }
    return false;
}
// Applies the rules to every child element in document order.
template <typename Record, size_t N>
void ApplyChildRules(const ChildRule<Record> (&rules)[N], const TiXmlElement& element, Record& record)
{
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        ApplyChildRule(rules, *child, record);
}

} // namespace CatalogueXml
