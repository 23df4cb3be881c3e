// The two library functions that the add-on exports under the library's names,
// CUtils::GetKXModuleHandle and CUtils::SupportCrashHandling: the add-on's own
// copies, so that a caller who finds them in the add-on gets the add-on's
// answers (its own load address; the crash-guard rule of its module id). The
// class has no such members of its own here (it inherits them), so the copies
// carry the exported names as their symbol names.
#include "Library/utils.h"
#include "Platform/ModuleFile.h"

__attribute__((visibility("default"))) void ExportedGetKXModuleHandle(void* module) __asm__(
    "_ZN6CUtils17GetKXModuleHandleEPv");
__attribute__((visibility("default"))) bool ExportedSupportCrashHandling() __asm__(
    "_ZN6CUtils20SupportCrashHandlingEv");

void ExportedGetKXModuleHandle(void* module)
{
    if (module != nullptr)
        *static_cast<void**>(module) =
            Platform::ModuleBaseOfAddress(reinterpret_cast<const void*>(&ExportedGetKXModuleHandle));
}

bool ExportedSupportCrashHandling()
{
    return CUtils::SupportCrashHandling();
}
