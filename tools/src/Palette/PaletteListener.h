#pragma once
// What a palette button does: its command code, or its menu id when the code is 0.
#include "GS/GSTypes.h"

class PaletteCommandListener {
public:
    virtual ~PaletteCommandListener() = default;
    virtual int Command(Int32 command, Int16 menuResId) = 0;
};

// The add-on's listener: each click runs the command through the menu commands'
// dispatcher, guarded as a menu command is. Answers 0.
class PaletteListener : public PaletteCommandListener {
public:
    int Command(Int32 command, Int16 menuResId) override;
    static PaletteListener& Instance();
};
