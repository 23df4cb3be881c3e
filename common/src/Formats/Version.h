#pragma once
// The version and source revision of this library.
#include "Formats/KXVersion.h"
#include "Library/DLLExport.h"

class DLLExport Version {
public:
    Version() = delete;

    static KXVersion GetVersion();
    // The same version with build 0.
    static KXVersion GetVersionStandalone();
    static const wchar_t* GetVersionW();
    static const char* GetRevision();
    static const wchar_t* GetRevisionW();
};
