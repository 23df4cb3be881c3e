#pragma once
// What the conversion did with one input shape. The codes are stored as integers;
// the JSON form carries their texts, and a code outside its enumeration writes no
// member.
#include <cstdint>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}

enum ConversionResult : int32_t {
    ConversionOk = 0,
    ConversionCutOut = 1,
    ConversionNotPerpendicular = 2,
    ConversionNotPerpendicularWithScene = 3,
};

enum CutState : int32_t {
    CutNone = 0,
    CutOut = 1,
    CutPartially = 2,
};

enum PerpendicularState : int32_t {
    NotPerpendicular = 0,
    PerpendicularAsWall = 1,
    PerpendicularAsSlab = 2,
    NotInPerpendicularSystem = 3,
};

enum CollisionState : int32_t {
    NotColliding = 0,
    CollidingOnce = 1,
    CollidingMultiple = 2,
};

struct DLLExport ShapeReport {
    // Each text of an enumeration sets its code; any other text leaves the field.
    void FromJson(const Json::Value& in);
    void ToJson(Json::Value& out) const;

    int32_t conversion_result = ConversionOk;
    int32_t cut_state = CutNone;
    int32_t perpendicular = NotPerpendicular;
    // Radians for a failed perpendicularity test, degrees for a failed scene test.
    double deviation = 0.0;
    int32_t collision = NotColliding;
    // Position of the input shape.
    int32_t shape_id = 0;
};
