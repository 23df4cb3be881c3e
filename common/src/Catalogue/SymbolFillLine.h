#pragma once
// A line of a symbol fill.
#include "Catalogue/CatalogueValues.h"
#include "Catalogue/SymbolFillItem.h"

struct SymbolFillLine : public SymbolFillItem {
    SymbolFillLine() : SymbolFillItem(kLine) {}

    Point2D begin;
    Point2D end;
};
