#pragma once
// The settings by which an element follows a parent element, kept in the
// "ElementSynchronisation" block of the element's user data: one child element
// per field. The record is read for one element id: it applies when the stored
// "Target" is empty or names that element.
//
// Ids take their texts through TStringId and TLongStringId: a text too long for
// them throws KXException "Too long string ID", a null GUID gives the empty id.
// Missing elements read as 0, false or the empty id.
#include <string>

#include <tinyxml.h>

#include "Elements/Point3DKX.h"
#include "Formats/TLongStringId.h"
#include "Formats/TStringId.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

class DLLExport ElementSynchronisationInfo {
public:
    enum EPositionMode { EPositionNo = 0, EPositionCartesian = 1, EPositionPlane = 2 };

    // Values of positionReference that stand for a side of the parent.
    static constexpr int kReferenceExterior = 100;
    static constexpr int kReferenceInterior = 0;
    static constexpr int kReferenceCenter = 50;
    // A side given by a text that names none of them.
    static constexpr int kReferenceUnrecognised = -9999;

    // The record of the block as it applies to the element.
    ElementSynchronisationInfo(const TiXmlElement& block, const std::string& elementId);

    // Reads every field from the block (missing elements as 0, false or empty).
    void FromXml(const TiXmlElement& block);
    // Writes every field into the block, finding or appending each element: "Target"
    // holds the element id, or is removed when the id is empty so that the record
    // applies to any element. The applies flag is not written.
    void ToXml(TiXmlElement& block) const;
    // Takes the members that are present; "target" and unknown members are ignored.
    // A member of a type that cannot be converted throws the JSON library's
    // exception, the fields taken before it keeping their new values.
    void SetFromJson(const Json::Value& in);
    // Applies, and at least one of heading, position, floor, inclination,
    // existence, length, height, type or top texture is synchronised.
    bool IsEnabled() const;

    TStringId elementId;
    TStringId parent;
    double positionOrigin = 0.0;
    double headingOffset = 0.0;
    double inclinationOffset = 0.0;
    Point3DKX positionOffset;
    EPositionMode positionMode = EPositionNo;
    bool syncHeading = false;
    bool syncInclination = false;
    bool syncFloor = false;
    bool syncParentMirror = false;
    bool flippedMirror = false;
    int positionReference = 0;
    bool syncExistence = false;
    bool syncLength = false;
    bool syncHeight = false;
    double positionOriginZ = 0.0;
    bool preserveType = false;
    TLongStringId preservedType;
    bool applies = false;
    TLongStringId syncLengthParam;
    TLongStringId syncHeightParam;
    bool syncTopTexture = false;
};
