#pragma once
// The id of an element or an attribute: at most 39 characters.
#include "Formats/TStringIdBase.h"
#include "Library/DLLExport.h"

class DLLExport TStringId : public TStringIdBase<40> {
public:
    using TStringIdBase<40>::TStringIdBase;
    using TStringIdBase<40>::operator=;
    TStringId() = default;
};
