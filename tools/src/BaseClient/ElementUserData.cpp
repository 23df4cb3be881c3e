/*
 * Moves an element's user data between KorvexUserData documents and the base add-on, with a
 * ModuleCommandCall of its own for each command. SetElementUserData first runs a full read just to
 * learn whether the stored data is of a newer version, and only then sends.
 */
#include "BaseClient/ElementUserData.h"

#include "Api/ApiGuid.h"
#include "BaseClient/ModuleCommandCall.h"
#include "UserData/KorvexUserData.h"

namespace {

constexpr GSType ElementDataCommand = FourCharCode("KXC1");

// The read of the element's user data, executed.
void Read(const API_Guid& guid, ModuleCommandCall& call)
{
    call.AddCStringParameter("operation", "get");
    call.AddPackedParameter("guid", &guid, sizeof guid);
    call.Execute(ElementDataCommand);
}

bool KeptInNewerVersion(const API_Guid& guid)
{
    ModuleCommandCall call;
    Read(guid, call);
    return call.StoredInNewerVersion();
}

} // namespace

int GetElementUserData(const API_Guid& guid, KorvexUserData& document)
{
    ModuleCommandCall call;
    Read(guid, call);
    int result = call.Status();
    // A status of zero or more is the answer's length, so the parse result replaces it; a good
    // read never returns a byte count.
    if (result >= 0)
        result = document.ReadFromMemory(call.Data());
    if (result != 0)
        document.MakeDefault();
    return result;
}

int SetElementUserData(const API_Guid& guid, const KorvexUserData& document)
{
    if (KeptInNewerVersion(guid))
        return ModuleCommandCall::NewerVersionAnswer;
    return SendElementUserData(guid, document);
}

int SendElementUserData(const API_Guid& guid, const KorvexUserData& document)
{
    ModuleCommandCall call;
    call.SetDataFrom(document);
    call.AddCStringParameter("operation", "set");
    call.AddPackedParameter("guid", &guid, sizeof guid);
    call.AddCStringParameter("data", document.IsDefault() ? "" : call.Data());
    return call.Send(ElementDataCommand);
}
