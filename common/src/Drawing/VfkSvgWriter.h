#pragma once
// Writes a parsed cadastral map (VfkMapData) as one file of the suite's SVG
// drawing dialect: the svg element with the map's bounds, then nine layer groups
// in a fixed order (map symbols, parcel boundaries, parcel numbers, BPEJ areas,
// cadastral-area boundaries, buildings, building numbers, other map texts,
// inner drawings). Lines end in CR LF; numbers are written in the C locale with
// two decimals (six inside arc and circle data).
//
// Every text and attribute value is escaped, so no map text can add markup;
// tabs and line breaks inside attribute values are written as character
// references, so that they read back as they were.
// The file is written beside its path, a part at a time (a large map's text is
// never held whole), and moved into place: a failed write leaves nothing behind
// and answers false.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Drawing/VfkMapData.h"
#include "Library/DLLExport.h"

class DLLExport VfkSvgWriter {
public:
    struct Circle {
        VfkPoint centre;
        double radius = 0.0;
    };

    // The id that the file gives each parcel, building and BPEJ area, by its map
    // id, as an XML reader reads it: the map id as UTF-8 without the control
    // characters XML cannot hold. An id that loses characters that way and then
    // equals another id of its kind gets a suffix "~2", "~3", ..., so different
    // map ids stay different in the file; an id that loses nothing is kept.
    struct WrittenIds {
        std::map<std::string, std::string> parcels;
        std::map<std::string, std::string> buildings;
        std::map<std::string, std::string> bpej;
    };

    // Writes the map to `path`; units and origin go into the svg element (with
    // `centre` the origin is the middle of the bounds instead).
    static bool Write(
        const VfkMapData& map, const std::wstring& path, int32_t units, bool centre, double originX, double originY);
    // The whole file as Write writes it.
    static std::string Render(const VfkMapData& map, int32_t units, bool centre, double originX, double originY);
    static WrittenIds IdsOf(const VfkMapData& map);

    // The text-anchor and alignment-baseline attributes of a reference point.
    static std::string TextAnchors(int32_t referencePoint);
    // " A rx ry 0 large sweep x y" for the arc from p through q to r; nothing
    // when the points lie on one line (the caller draws a straight line).
    static std::optional<std::string> ArcCommand(const VfkPoint& p, const VfkPoint& q, const VfkPoint& r);
    static std::string CirclePath(const VfkPoint& centre, double radius);
    static std::string CircleElement(const VfkPoint& p, const VfkPoint& q, const VfkPoint& r, const std::string& style);
    // The circle through three points; nothing when they lie on one line.
    static std::optional<Circle> CircleThroughPoints(const VfkPoint& p, const VfkPoint& q, const VfkPoint& r);
    static bool IsLargeArc(const VfkPoint& p, const VfkPoint& q, const VfkPoint& r, const VfkPoint& centre);
};
