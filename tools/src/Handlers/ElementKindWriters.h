#pragma once
// The set operations of the kinds that are written into the host: walls, windows,
// objects and zones. Each prepares the host element (ElementWriter.h), writes its
// placement fields when the flags ask for placement and its attribute fields when
// they ask for attributes, then applies the element; the answer is the new
// element's GUID text, or empty when the record named an existing element.
//
// Fields that the records read but these writers leave alone: a wall's offset
// from its outside face, its flipped flag, relations and door and window flags,
// and an object's fixed angle.
#include <string>

#include "Handlers/ElementHandler.h"

struct API_ElementMemo;
struct TObjectAttributes;
class TParametersStorage;

// Why no new element can be made from the record; empty when one can. A wall needs
// a reference line of non-zero length, a thickness and a height; an object the
// library part it shows; a window the wall it sits in. A zone is never made here,
// as its polygon is not written. Kinds that are not written refuse nothing: their
// set makes nothing. Then the record's geometry must lie in the host's range
// (GeometryRefusal).
std::string NewElementRefusal(const TElementInfo& info);

// Whether the kind's writer writes lengths, coordinates or angles: walls, windows
// and objects (a zone's writer writes its header alone).
bool WritesGeometry(TElementType type);

// Why the record's geometry lies outside what a host model holds; empty when it
// does not. Coordinates, levels and offsets lie within 10,000 km either way,
// which takes a project placed in the metres of any national grid or UTM zone;
// sizes (a wall's reference line, thickness and height, a window's width and
// height, an object's sizes) are 0 or from a hundredth of a millimetre to that
// same 10,000 km, as a size of 5e-324 m holds no geometry a host can draw;
// a wall's slant lies between 0 and a half turn, an object's angle within a turn
// either way. The text names the member and the range it misses.
std::string GeometryRefusal(const TElementInfo& info);

std::string WriteWall(ElementHandler& handler, int flags, TWallInfo& info);
std::string WriteWindow(ElementHandler& handler, int flags, TWindowInfo& info);
std::string WriteObject(ElementHandler& handler, int flags, TObjectInfo& info);
std::string WriteZone(ElementHandler& handler, int flags, TZoneInfo& info);

// The library part the object block names ("object", "object_type",
// "document_name") with the record's parameters set in its list, which goes into
// the memo: the part's index (positive), or the host's error code (negative).
int PrepareObjectLibPart(ElementHandler& handler, const TObjectAttributes& attributes,
    const TParametersStorage& parameters, API_ElementMemo& memo);
