/*
 * Finds, creates and checks elements for code that edits user-data documents. Lookup goes either
 * by element name alone or, among children with one element name, by the text of their "Name"
 * child. Two further helpers keep a document within what the parser accepts: readable names and
 * limited nesting.
 */
#include "UserData/UserDataXml.h"

#include <charconv>

#include "Diagnostics/exceptions.h"
#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "UserData/UserDataNames.h"

namespace UserDataXml {

TiXmlElement& FindOrCreateChild(TiXmlNode& parent, const char* name)
{
    return *KXXMLUtils::FindChildElementByName(&parent, name, 0, true);
}

std::string NameOf(const TiXmlElement& element)
{
    return KXXMLUtils::GetElementTextValue(KXXMLUtils::FirstChildElement(&element, UserDataNames::kName), "");
}

TiXmlElement* FindByName(TiXmlElement& parent, const char* elementName, const std::string& name)
{
    // An element without a "Name" reads as the empty text, so searching for an empty name finds
    // the first such element.
    for (TiXmlElement* child = KXXMLUtils::FirstChildElement(&parent, elementName); child != nullptr;
         child = KXXMLUtils::NextSiblingElement(child, elementName))
        if (NameOf(*child) == name)
            return child;
    return nullptr;
}

TiXmlElement& FindOrCreateByName(TiXmlElement& parent, const char* elementName, const std::string& name)
{
    if (TiXmlElement* found = FindByName(parent, elementName, name))
        return *found;
    TiXmlElement& created = *KXXMLUtils::NewChildElementByName(parent, elementName);
    // Without this child the next search would miss the new element and append another.
    KXXMLUtils::SetElementTextValue(KXXMLUtils::NewChildElementByName(created, UserDataNames::kName), name, false);
    return created;
}

void RequireReadableName(const std::string& name)
{
    if (name.empty())
        throw KXException(std::string("XML Element with empty name is invalid"));
    if (!KXTinyXml::IsReadableName(name))
        throw KXException("XML name \"" + name + "\" is invalid");
}

int NestingAllowedAt(const TiXmlElement& element)
{
    int depth = 0;
    // Only elements count towards the depth; the document node above the root does not.
    for (const TiXmlNode* node = &element; node != nullptr; node = node->Parent())
        if (node->ToElement() != nullptr)
            ++depth;
    // The given element's own level is reused, hence the + 1: a root element has depth 1 and
    // allows the full maximum, its child one less.
    return KXTinyXml::kMaxNestingDepth - depth + 1;
}

std::string FixedSeventeenDecimals(double value)
{
    // The largest double has 309 integral digits.
    char text[400];
    // Sign, 309 digits, point and 17 decimals make at most 328 characters, so the buffer suffices.
    // No terminator is written; result.ptr marks the end.
    const auto result = std::to_chars(text, text + sizeof text, static_cast<long double>(value),
        std::chars_format::fixed, 17);
    return std::string(text, result.ptr);
}

} // namespace UserDataXml
