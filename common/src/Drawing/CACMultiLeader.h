#pragma once
// A multi-leader annotation (from DXF drawings); the drawing core reads its text only.
#include "DLLExport.h"
#include "Drawing/CACText.h"

class DLLExport CACMultiLeader : public CACText {
public:
    explicit CACMultiLeader(CACDocument& document) : CACText(document) {}
};
