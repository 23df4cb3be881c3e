#pragma once
// A longer key: at most 79 characters.
#include "Formats/TStringIdBase.h"
#include "Library/DLLExport.h"

class DLLExport TLongStringId : public TStringIdBase<80> {
public:
    using TStringIdBase<80>::TStringIdBase;
    using TStringIdBase<80>::operator=;
    TLongStringId() = default;
};
