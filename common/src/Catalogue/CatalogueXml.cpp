/*
 * Turns element texts, attributes and names into the typed values that the catalogue readers
 * store. The number helpers build on one another, with Short and Flag going through Integer, and
 * unreadable input yields a default instead of an error. Colours are cut into parts by a moving
 * position, and names are compared exactly, in any case or by hash, depending on the helper.
 */
#include "Catalogue/CatalogueXml.h"

#include "Formats/KXXMLUtils.h"
#include "Formats/XmlOneLinePrinter.h"
#include "Library/utils.h"

namespace CatalogueXml {

namespace {

// One colour part: an integer 0 to 255 when the text is wholly one, else 0.
double ColorPart(std::string_view text)
{
    // The number functions need a terminated string, which a view into the middle of a text is
    // not.
    const std::string part(text);
    // ToLongLong alone would accept leading digits, so this test is what turns a part like "12a"
    // into 0.
    if (!CUtils::IsIntegerNumber(part.c_str()))
        return 0.0;
    return static_cast<double>(CUtils::ToLongLong(part.c_str(), 10, 0)) / 255.0;
}

// The text from the position up to the separator (or to the end); the position
// moves past the separator, or to the end when there is none.
std::string_view TakeUntil(std::string_view text, size_t& position, char separator)
{
    // After the last part the position equals the text's size; each further call then gives an
    // empty part, so "(10" yields a red value and 0 for the others.
    if (position >= text.size())
        return {};
    const size_t end = text.find(separator, position);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    const std::string_view part = text.substr(position, stop - position);
    position = end == std::string_view::npos ? text.size() : end + 1;
    return part;
}

} // namespace

std::string Text(const TiXmlElement& element)
{
    return KXXMLUtils::GetElementTextValue(&element, "");
}

bool HasText(const TiXmlElement& element)
{
    return element.GetText() != nullptr;
}

double Real(const TiXmlElement& element)
{
    return CUtils::ToDouble(element.GetText(), false, 0.0);
}

int32_t Integer(const TiXmlElement& element)
{
    return static_cast<int32_t>(CUtils::ToLongLong(element.GetText(), 10, 0));
}

int32_t Short(const TiXmlElement& element)
{
    // The cast keeps the low 16 bits and the return widens them again: 40000 becomes -25536 and
    // 70000 becomes 4464.
    return static_cast<int16_t>(Integer(element));
}

bool Flag(const TiXmlElement& element)
{
    // The word "true" has no leading integer and is false here; TrueTest is the reader for that
    // word.
    return Integer(element) == 1;
}

int32_t TrueTest(const TiXmlElement& element)
{
    const char* text = element.GetText();
    return text != nullptr && std::string_view(text) == "true" ? 1 : 0;
}

Point2D Point(const TiXmlElement& element)
{
    Point2D point;
    // Names match with their case, other children are passed over, and a repeated "X" or "Y"
    // replaces the earlier one.
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (child->ValueStr() == "X")
            point.x = Real(*child);
        else if (child->ValueStr() == "Y")
            point.y = Real(*child);
    }
    return point;
}

ColorRGB ParseColorRGB(std::string_view text)
{
    const size_t open = text.find('(');
    // For "(255,128,0)" the position goes 1, 5, 9, 11 and the parts are 255, 128 and 0, which
    // gives 1.0, about 0.502 and 0.0. Without "(" the reading starts at the first character.
    size_t position = open == std::string_view::npos ? 0 : open + 1;
    ColorRGB color;
    color.red = ColorPart(TakeUntil(text, position, ','));
    color.green = ColorPart(TakeUntil(text, position, ','));
    color.blue = ColorPart(TakeUntil(text, position, ')'));
    return color;
}

bool HasNameHash(const TiXmlElement& element, int32_t hash)
{
    // The constants are signed while JavaHash is compared as unsigned, so the cast wraps a
    // negative one: -1740383215 becomes 2554584081.
    return CUtils::JavaHash(element.Value()) == static_cast<unsigned int>(hash);
}

bool IsIdentifier(const TiXmlElement& element)
{
    return CUtils::StringsEqualsCaseInsensitive(element.ValueStr(), std::string("korvexID"));
}

const TiXmlElement* FirstChildIgnoringCase(const TiXmlElement& element, std::string_view name)
{
    const std::string wanted(name);
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        if (CUtils::StringsEqualsCaseInsensitive(child->ValueStr(), wanted))
            return child;
    return nullptr;
}

// The first match in attribute order wins. An attribute that is present but empty returns the
// empty text, not the default.
std::string AttributeIgnoringCase(const TiXmlElement& element, std::string_view name, const std::string& defaultValue)
{
    const std::string wanted(name);
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        if (CUtils::StringsEqualsCaseInsensitive(attribute->NameTStr(), wanted))
            return attribute->ValueStr();
    return defaultValue;
}

std::string Printed(const TiXmlElement& element)
{
    return XmlOneLinePrinter::Print(element);
}

bool AppendFreeAttribute(const TiXmlElement& element, KXFreeAttributeHolder& holder)
{
    const char* text = element.GetText();
    // The text is also null when the first child is another element, so an element that only holds
    // nested elements is not kept.
    if (text == nullptr)
        return false;
    FreeAttributeValue attribute(KXXMLUtils::Utf8ToWchar(element.Value()), FreeAttributeDef::kTypeDefault, "-1", "-1");
    const char* guid = element.Attribute("Guid");
    // A missing "Guid" comes back as null, which must not be assigned to a string.
    attribute.guid = guid != nullptr ? guid : "";
    attribute.value = KXXMLUtils::Utf8ToWchar(text);
    holder.freeAttributes.push_back(std::move(attribute));
    return true;
}

} // namespace CatalogueXml
