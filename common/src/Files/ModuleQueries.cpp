/*
 * Finds the load address of the module holding this code, by its own function's address.
 */
#include "Files/ModuleQueries.h"

#include "Platform/ModuleFile.h"

void CModuleQueries::GetKXModuleHandle(void* module)
{
    if (module == nullptr)
        return;
    *static_cast<void**>(module) = Platform::ModuleBaseOfAddress(reinterpret_cast<const void*>(&CModuleQueries::GetKXModuleHandle));
}
