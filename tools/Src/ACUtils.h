#pragma once
// Host utilities of the add-ons: small host operations that several parts of
// the add-on share. Main thread only.
#include "Drawing/TACBoundingBox.h"
#include "GS/GSTypes.h"

class CACUtils {
public:
    // Chooses the arrow (no element type) in the toolbox; false, logged, on failure.
    static bool ChangeCurrentTool();
    // When the box (x and y) reaches outside the current zoom, asks whether to zoom
    // to it and does so on Yes. An empty box, a box inside or a No do nothing (0).
    static GSErrCode ZoomToBox(const TACBoundingBox& box);
};
