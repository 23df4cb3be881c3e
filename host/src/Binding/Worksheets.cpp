/*
 * Resolves a worksheet name to its database record by asking the host for the worksheet ids, then
 * for each id's record until a name matches.
 */
#include "Binding/Worksheets.h"

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "GS/Array.h"

GSErrCode FindWorksheetByName(const GS::UniString& name, Host::DatabaseInfo& database)
{
    GS::Array<API_Guid> ids;
    if (const GSErrCode error = ACAPI_Database(FourCharCode("GWDI"), &ids, nullptr, nullptr); error != NoError)
        return error;
    for (const API_Guid& id : ids) {
        Host::DatabaseInfo info;
        info.type = Host::WorksheetDatabase;
        info.databaseId = id;
        if (const GSErrCode error = ACAPI_Database(FourCharCode("GDBI"), &info, nullptr, nullptr); error != NoError)
            return error;
        if (name.Units() == info.name) {
            // The caller's record is written only on a match; on an error it stays untouched.
            database = info;
            return NoError;
        }
    }
    return APIERR_BADNAME;
}
