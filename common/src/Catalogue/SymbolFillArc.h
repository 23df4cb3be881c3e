#pragma once
// An arc of a symbol fill: its start point, centre and swept angle.
#include "Catalogue/CatalogueValues.h"
#include "Catalogue/SymbolFillItem.h"

struct SymbolFillArc : public SymbolFillItem {
    SymbolFillArc() : SymbolFillItem(kArc) {}

    Point2D begin;
    Point2D origin;
    double angle = 0.0;
};
