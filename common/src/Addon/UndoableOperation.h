#pragma once
// An operation that the host runs as one undo step, named by GetName. Whoever
// is handed an operation owns it from then on and deletes it once it ran.
#include <string>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"

class DLLExport UndoableOperation : public KXHookedObject {
public:
    virtual void Perform() = 0;
    // The name of the undo step.
    virtual std::wstring GetName() = 0;
    virtual ~UndoableOperation();
};
