#pragma once
// One named parameter of a library object in a TParametersStorage: its kind and
// where its value is. The value slot holds a number or boolean itself, a string's
// index in the text pool, or an array's two dimensions; an array's elements start
// at `start` among the doubles (numbers and booleans) or the strings.
#include <cstdint>

#include "Formats/TStringId.h"

struct TParameterRecord {
    enum Kind : int32_t {
        ENumber = 1,
        EString = 2,
        EBoolean = 4,
        EArray = 256,
        ENumberArray = EArray + ENumber,
        EStringArray = EArray + EString,
        EBooleanArray = EArray + EBoolean,
    };
    // The dimensions of an array: rows, and columns in each row.
    struct Dimensions {
        int32_t first;
        int32_t second;
    };
    // Which member is meant follows from the kind.
    union Value {
        double number;
        int32_t stringIndex;
        Dimensions dimensions;
    };

    TStringId name;
    int32_t kind = 0;
    Value value{0.0};
    int32_t start = 0;
};
