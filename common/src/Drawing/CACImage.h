#pragma once
// A picture placed in a drawing.
#include <string>

#include "Drawing/CACDocumentElement.h"
#include "Library/DLLExport.h"

class DLLExport CACImage : public CACDocumentElement {
public:
    explicit CACImage(CACDocument& document) : CACDocumentElement(document) {}

    double x = 0.0;
    double y = 0.0;
    double height = 0.0;
    double width = 0.0;
    // The picture file.
    std::wstring path;
};
