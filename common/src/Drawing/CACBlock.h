#pragma once
// A block of a drawing: a reusable symbol with a drawing list of its own, placed by
// CACUse elements that name its id. The block owns its patterns. Its elements are
// elements of the document and are freed by it, whether or not the block was told
// that it owns them: freeing them here as well would free them twice.
#include <memory>
#include <string>
#include <vector>

#include "Drawing/CACDocumentElement.h"
#include "Drawing/TACPattern.h"
#include "Library/DLLExport.h"

class DLLExport CACBlock : public CACDocumentElement {
public:
    CACBlock(CACDocument& document, bool ownsElements) : CACDocumentElement(document), ownsElements(ownsElements) {}

    // The symbol's drawing list.
    std::vector<CACDocumentElement*> blockElements;
    // UTF-8.
    std::string id;
    std::string description;
    std::vector<std::unique_ptr<TACPattern>> blockPatterns;
    // False for blocks read from the drawing dialect, whose elements are listed in
    // the document as well; the DXF reader's blocks set it.
    bool ownsElements;
};
