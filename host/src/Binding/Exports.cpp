// The two exports through which the host binds the add-on, and the wrappers of the
// four entry points that the exported record hands out. Until the host function
// table has been handed over, CheckEnvironment answers 0 and the other three
// answer APIERR_GENERAL without running any add-on code. After UnloadAddon the
// table and the module token are forgotten.
#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Binding/HostTable.h"

namespace {

API_AddonType GuardedCheckEnvironment(Host::EnvironmentRecord* environment)
{
    return Binding::HostTable::IsPresent() ? CheckEnvironment(environment) : 0;
}

GSErrCode GuardedRegisterInterface()
{
    return Binding::HostTable::IsPresent() ? RegisterInterface() : APIERR_GENERAL;
}

GSErrCode GuardedInitialize()
{
    return Binding::HostTable::IsPresent() ? Initialize() : APIERR_GENERAL;
}

GSErrCode GuardedUnloadAddon()
{
    if (!Binding::HostTable::IsPresent())
        return APIERR_GENERAL;
    const GSErrCode result = UnloadAddon();
    Binding::HostTable::Forget();
    return result;
}

} // namespace

extern "C" GSErrCode GetExportedFuncAddrs(Host::ExportedEntryRecord* record)
{
    if (record == nullptr)
        return APIERR_BADPARS;
    *record = Host::ExportedEntryRecord{};
    record->signature = Host::ExportedRecordSignature;
    record->entries[0] = reinterpret_cast<void*>(&GuardedCheckEnvironment);
    record->entries[1] = reinterpret_cast<void*>(&GuardedRegisterInterface);
    record->entries[2] = reinterpret_cast<void*>(&GuardedInitialize);
    record->entries[3] = reinterpret_cast<void*>(&GuardedUnloadAddon);
    record->version = Host::ExportedRecordVersion;
    return NoError;
}

extern "C" GSErrCode SetImportedFuncAddrs(void* const* table)
{
    if (table == nullptr)
        return APIERR_BADPARS;
    Binding::HostTable::Receive(table);
    return NoError;
}
