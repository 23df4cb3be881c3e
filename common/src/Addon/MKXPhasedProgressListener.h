#pragma once
// A progress listener for work done in named phases: each phase starts its own
// range of progress.
#include <string>

#include "Addon/MKXProgressListener.h"
#include "Library/DLLExport.h"

class DLLExport MKXPhasedProgressListener : public MKXProgressListener {
public:
    // Starts the next phase, shown with the text; 0 for success.
    virtual int NewProgressPhase(const std::wstring& text) = 0;
};
