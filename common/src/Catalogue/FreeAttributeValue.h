#pragma once
// One free attribute of a catalogue item: its definition and its value.
#include <string>

#include "Catalogue/FreeAttributeDef.h"

struct FreeAttributeValue : public FreeAttributeDef {
    using FreeAttributeDef::FreeAttributeDef;

    std::wstring value;
};
