/*
 * Looks up the "operation" entry and passes the list on to the handler it names; the result buffer
 * goes to get alone. Both handlers must be set, as they are called without a null check.
 */
#include "Wire/Operation.h"

#include "Api/ErrorCodes.h"
#include "GS/UniString.h"
#include "Wire/EntryReaders.h"

namespace KorvexBase {

namespace {

bool Names(const char* text, const char* operation)
{
    // Letter case counts in mode 1: "GET" does not match "get".
    return GS::CHCompareTexts(text, operation, 1) == 0;
}

} // namespace

GSErrCode DispatchOperation(GSHandle list, GSPtr result, const OperationHandlers& handlers)
{
    Host::CommandParameter entry;
    if (const GSErrCode error = LookUpEntry(list, {"operation"}, entry); error != NoError)
        return error;
    if (entry.kind != Host::TextEntry)
        return NoError;
    const char* text = entry.text != nullptr ? entry.text : "";
    if (Names(text, "get"))
        return handlers.get(list, result);
    if (Names(text, "set"))
        return handlers.set(list);
    return APIERR_BADPARS;
}

} // namespace KorvexBase
