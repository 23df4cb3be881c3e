#pragma once
// The start of a group in a drawing list; the next CACGroupEnd of the same list that no inner group takes closes it.
#include <cstdint>
#include <string>

#include "Drawing/CACDocumentElement.h"
#include "Library/DLLExport.h"

class DLLExport CACGroup : public CACDocumentElement {
public:
    explicit CACGroup(CACDocument& document) : CACDocumentElement(document) {}

    // UTF-8.
    std::string id;
    std::string groupMode;
    std::string label;
    std::string layer;
    // 0xRRGGBB, -1 when unset.
    int32_t groupColor = -1;
};
