#pragma once
// The end of the innermost open group of the same drawing list.
#include "Drawing/CACDocumentElement.h"
#include "Library/DLLExport.h"

class DLLExport CACGroupEnd : public CACDocumentElement {
public:
    explicit CACGroupEnd(CACDocument& document) : CACDocumentElement(document) {}
};
