#pragma once
// Which module (shared object) holds the library's code.
#include "Library/DLLExport.h"

class DLLExport CModuleQueries {
public:
    // Writes the handle (load address) of the module that contains this function
    // into the pointer that `module` points to.
    static void GetKXModuleHandle(void* module);
};
