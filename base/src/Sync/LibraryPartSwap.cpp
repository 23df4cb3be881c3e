/*
 * Gives a follower the library part its record names. PreserveLibraryPart decides whether the part
 * has to change at all; TakeDefaults then opens the host's parameter editing for the new part,
 * moves its parameters into the element's memo and submits element and memo in one change.
 */
#include "Sync/LibraryPartSwap.h"

#include <cstring>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"

namespace KorvexBase::Sync {

namespace {

// The pointer leads into the element itself, so writing through it changes the follower's own
// record.
Int32* PartIndex(API_Element& element)
{
    switch (element.header.type) {
    case Host::ObjectElement:
    case Host::LampElement:
        return &element.object.libraryPart;
    case Host::WindowElement:
    case Host::DoorElement:
    case Host::SkylightElement:
        return &element.opening.libraryPart;
    default:
        return nullptr;
    }
}

// Takes the default parameters of the part through the host's parameter editing.
GSErrCode TakeDefaults(API_Element& follower, Int32* index, Int32 wanted)
{
    API_ElementMemo memo;
    if (const GSErrCode error = ACAPI_Element_GetMemo(follower.header.guid, &memo, Host::MemoParameters); error != NoError)
        return error;
    GSErrCode result = ACAPI_Goodies(APIAny_OpenParametersID, &wanted, nullptr, nullptr);
    if (result == NoError) {
        Host::LibraryParameter** parameters = nullptr;
        result = ACAPI_Goodies(APIAny_GetActParametersID, &parameters, nullptr, nullptr);
        if (result == NoError) {
            // The memo owns its parameter handle: the old one is freed before the new one replaces
            // it, and Host_DisposeMemo then releases the new one.
            GS::DisposeHandle(reinterpret_cast<GSHandle>(memo.parameters));
            memo.parameters = parameters;
            *index = wanted;
            result = ACAPI_Element_Change(&follower, Host::ChangeLibraryPart, &memo, Host::MemoParameters);
        }
        // Reached whenever the opening succeeded, even if a later step failed, so the editing is
        // not left open.
        ACAPI_Goodies(APIAny_CloseParametersID, nullptr, nullptr, nullptr);
    }
    Host_DisposeMemo(&memo);
    return result;
}

} // namespace

GSErrCode PreserveLibraryPart(API_Element& follower, const char* identifier)
{
    Int32* index = PartIndex(follower);
    if (index == nullptr || identifier == nullptr || *identifier == '\0')
        return NoError;
    Host::LibPartRecord current;
    current.index = *index;
    if (ACAPI_LibPart_Get(&current) == NoError && strncmp(current.identifier, identifier, sizeof current.identifier) == 0)
        return NoError;
    Host::LibPartRecord wanted;
    strncpy(wanted.identifier, identifier, sizeof wanted.identifier - 1);
    // An identifier that is not found leaves the follower as it is and counts as success.
    if (ACAPI_LibPart_Search(&wanted) != NoError || wanted.index == *index)
        return NoError;
    return TakeDefaults(follower, index, wanted.index);
}

} // namespace KorvexBase::Sync
