/*
 * Adds a centre and a radius, all zero until filled in after construction; CACArc extends it with
 * angles.
 */
#pragma once
// A circle of a drawing.
#include "Drawing/CACDocumentElement.h"
#include "Library/DLLExport.h"

class DLLExport CACCircle : public CACDocumentElement {
public:
    explicit CACCircle(CACDocument& document) : CACDocumentElement(document) {}

    double centerX = 0.0;
    double centerY = 0.0;
    double radius = 0.0;
};
