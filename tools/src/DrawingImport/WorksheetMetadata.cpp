/*
 * Reads the worksheet part of a parsed ".metadata" document. The finders step down from "metadata"
 * one level at a time and hand back null as soon as a level is missing, so a caller tests the
 * pointer before it passes the element by reference to ChildText, ReadTrace or Print. The elements
 * belong to the TinyXML document, which has to outlive the pointers.
 */
#include "DrawingImport/WorksheetMetadata.h"

#include <tinyxml.h>

#include "Formats/KXXMLUtils.h"
#include "Library/utils.h"

namespace WorksheetMetadata {

namespace {

// The colour passed in carries the defaults: it comes back unchanged when the element is missing,
// and otherwise supplies the fallback for each attribute. A "ghost-color" holding just r="1" gives
// 1, 0, 0 with the default alpha 0.5. Values are not clamped to 0 to 1 here.
TraceColour ReadColour(const TiXmlElement& trace, const char* name, TraceColour colour)
{
    const TiXmlElement* element = KXXMLUtils::FindChildElementByName(&trace, name, 0);
    if (element == nullptr)
        return colour;
    colour.r = KXXMLUtils::GetAttributeDoubleValue(element, "r", colour.r);
    colour.g = KXXMLUtils::GetAttributeDoubleValue(element, "g", colour.g);
    colour.b = KXXMLUtils::GetAttributeDoubleValue(element, "b", colour.b);
    colour.a = KXXMLUtils::GetAttributeDoubleValue(element, "a", colour.a);
    return colour;
}

const TiXmlElement* Root(const TiXmlDocument& metadata)
{
    return KXXMLUtils::FindChildElementByName(&metadata, "metadata", 0);
}

} // namespace

const TiXmlElement* FindWorksheet(const TiXmlDocument& metadata)
{
    const TiXmlElement* root = Root(metadata);
    return root == nullptr ? nullptr : KXXMLUtils::FindChildElementByName(root, "worksheet", 0);
}

const TiXmlElement* FindTrace(const TiXmlDocument& metadata)
{
    const TiXmlElement* worksheet = FindWorksheet(metadata);
    return worksheet == nullptr ? nullptr : KXXMLUtils::FindChildElementByName(worksheet, "trace", 0);
}

const TiXmlElement* FindProjection(const TiXmlDocument& metadata)
{
    const TiXmlElement* root = Root(metadata);
    return root == nullptr ? nullptr : KXXMLUtils::FindChildElementByName(root, "projection", 0);
}

std::wstring ChildText(const TiXmlElement& worksheet, const char* child)
{
    const TiXmlElement* element = KXXMLUtils::FindChildElementByName(&worksheet, child, 0);
    return element == nullptr ? std::wstring() : KXXMLUtils::GetElementValue(element, L"");
}

TraceSettings ReadTrace(const TiXmlElement& trace)
{
    // The fresh struct holds the defaults, and most reads below pass the field's own value back as
    // the fallback.
    TraceSettings settings;
    settings.offsetX = KXXMLUtils::GetAttributeDoubleValue(&trace, "offset-x", settings.offsetX);
    settings.offsetY = KXXMLUtils::GetAttributeDoubleValue(&trace, "offset-y", settings.offsetY);
    settings.offsetZ = KXXMLUtils::GetAttributeDoubleValue(&trace, "offset-z", settings.offsetZ);
    settings.scale = KXXMLUtils::GetAttributeDoubleValue(&trace, "scale", settings.scale);
    settings.floor = KXXMLUtils::GetAttributeIntValue(&trace, "floor", settings.floor);
    settings.text = KXXMLUtils::GetElementValue(&trace, L"");
    settings.show = KXXMLUtils::GetAttributeBoolValue(&trace, "show", settings.show);
    settings.activated = KXXMLUtils::GetAttributeBoolValue(&trace, "activated", settings.activated);
    // These four fallbacks are written out and equal the initialisers in TraceSettings, so a
    // changed default has to be changed in both places.
    settings.ghostOriginalColour = KXXMLUtils::GetAttributeBoolValue(&trace, "ghost-original-color", true);
    settings.ghostOriginalTone = KXXMLUtils::GetAttributeBoolValue(&trace, "ghost-original-tone", true);
    settings.viewOriginalColour = KXXMLUtils::GetAttributeBoolValue(&trace, "view-original-color", true);
    settings.viewOriginalTone = KXXMLUtils::GetAttributeBoolValue(&trace, "view-original-tone", true);
    settings.ghostColour = ReadColour(trace, "ghost-color", settings.ghostColour);
    settings.viewColour = ReadColour(trace, "view-color", settings.viewColour);
    return settings;
}

std::string Print(const TiXmlElement& element)
{
    TiXmlPrinter printer;
    element.Accept(&printer);
    // The text lives in the printer, so it is copied into the returned string before the printer
    // goes out of scope.
    return printer.CStr();
}

} // namespace WorksheetMetadata
