#pragma once
// What a package's ".metadata" asks of the worksheet its drawings go on:
// <metadata><worksheet><name/><id/><trace .../></worksheet><projection/></metadata>.
// Missing parts read as their defaults; nothing here fails.
#include <string>

class TiXmlDocument;
class TiXmlElement;

// The colour of a traced or current drawing, 0 to 1 each.
struct TraceColour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
};

// The attributes and children of the "trace" element.
struct TraceSettings {
    double offsetX = 0.0;
    double offsetY = 0.0;
    double offsetZ = 0.0;
    double scale = 1.0;
    int floor = 0;
    // "current" (exactly) traces the floor plan.
    std::wstring text;
    bool show = true;
    bool activated = true;
    bool ghostOriginalColour = true;
    bool ghostOriginalTone = true;
    bool viewOriginalColour = true;
    bool viewOriginalTone = true;
    TraceColour ghostColour{0.0, 0.0, 0.0, 0.5};
    TraceColour viewColour{0.0, 0.0, 0.0, 1.0};
};

namespace WorksheetMetadata {

// metadata / worksheet, or null.
const TiXmlElement* FindWorksheet(const TiXmlDocument& metadata);
// metadata / worksheet / trace, or null.
const TiXmlElement* FindTrace(const TiXmlDocument& metadata);
// metadata / projection, or null.
const TiXmlElement* FindProjection(const TiXmlDocument& metadata);
// The text of the worksheet's child element (name, id); empty when missing.
std::wstring ChildText(const TiXmlElement& worksheet, const char* child);
TraceSettings ReadTrace(const TiXmlElement& trace);
// The element printed as XML text (UTF-8).
std::string Print(const TiXmlElement& element);

} // namespace WorksheetMetadata
