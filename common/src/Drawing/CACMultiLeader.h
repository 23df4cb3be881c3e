#pragma once
// A multi-leader annotation (from DXF drawings); the drawing core reads its text only.
#include <vector>

#include "Drawing/CACText.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

class DLLExport CACMultiLeader : public CACText {
public:
    explicit CACMultiLeader(CACDocument& document) : CACText(document) {}

    // The leader lines' points in order.
    std::vector<Point3DKX> leaderPoints;
};
