/*
 * Reads an element's user data through a KXC1 module command and parses the reply into the
 * caller's document.
 */
#include "BaseClient/ElementUserData.h"

#include "Api/ApiGuid.h"
#include "BaseClient/ModuleCommandCall.h"
#include "UserData/KorvexUserData.h"

int GetElementUserData(const API_Guid& guid, KorvexUserData& document)
{
    ModuleCommandCall call;
    call.AddCStringParameter("operation", "get");
    call.AddPackedParameter("guid", &guid, sizeof guid);
    call.Execute(FourCharCode("KXC1"));
    int result = call.Status();
    // A negative status skips the parsing; otherwise the parser's result replaces the status.
    if (result >= 0)
        result = document.ReadFromMemory(call.Data());
    // Leaves no partly read content behind.
    if (result != 0)
        document.MakeDefault();
    return result;
}
