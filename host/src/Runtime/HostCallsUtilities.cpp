// The utility services by selector: menu item flags ('GMIF', 'SMIF'), point input
// with its rubber-line feedback ('GPNT', 'DRLI') and the selection-entry kind of
// an element type ('ET2N'). While a project is open, a call its failing calls
// name answers APIERR_GENERAL.
#include <cstring>
#include <iterator>

#include "Api/ErrorCodes.h"
#include "Project/RecordKinds.h"
#include "Runtime/CallContext.h"
#include "Runtime/SelectorTable.h"
#include "Runtime/UtilityState.h"

namespace HostRuntime {

// The state is built on the first call and then lives until the process ends, so scripted answers,
// stored flags and records carry over from one project or add-on to the next.
UtilityState& Utilities()
{
    static UtilityState state;
    return state;
}

namespace {

// Without an open project no failure can be scripted, so the answer is false and the caller's
// other checks decide.
bool Fails(const char* call)
{
    const HostProject::Project* project = OpenProject();
    return project != nullptr && project->Environment().Fails(call);
}

// The caller's menu item: APIERR_BADID for a menu it did not register,
// APIERR_BADINDEX past its items.
GSErrCode CheckMenuItem(const LoadedAddon& caller, const Host::MenuItemRef& item)
{
    // Items count from 1: for a menu of three items, indexes 1 to 3 pass and 0 or 4 answer
    // APIERR_BADINDEX. The test for 1 comes first, so a negative index is never cast to a huge
    // unsigned number.
    for (const Menu& menu : CurrentHost().Menus().Menus())
        if (menu.token == caller.Token() && menu.menuResId == item.menuResId)
            return item.itemIndex >= 1 && static_cast<std::size_t>(item.itemIndex) <= menu.items.size() ? NoError
                                                                                                         : APIERR_BADINDEX;
    return APIERR_BADID;
}

// Shared path of both flag selectors. The null test must come first because both pointers are
// dereferenced below, and the body runs only once the item is known to belong to the caller. It
// receives the stored flags first and the caller's flags second, and its own parameter types
// decide which of the two it may change.
template <typename Body>
GSErrCode WithMenuItem(const char* call, LoadedAddon& caller, void* par1, void* par2, Body body)
{
    if (par1 == nullptr || par2 == nullptr)
        return APIERR_BADPARS;
    if (Fails(call))
        return APIERR_GENERAL;
    const auto& item = *static_cast<const Host::MenuItemRef*>(par1);
    if (const GSErrCode error = CheckMenuItem(caller, item); error != NoError)
        return error;
    // The key holds the add-on's name and not its token, so flags stay with an add-on of the same
    // name even if it comes back under another token.
    return body(Utilities().menuItemFlags[{caller.Name(), item.menuResId, item.itemIndex}], *static_cast<GSFlags*>(par2));
}

GSErrCode GetMenuItemFlags(LoadedAddon& caller, void* par1, void* par2, void*)
{
    // Takes the stored flags by value and the caller's by reference, so the write lands in par2
    // and the kept flags stay as they are.
    return WithMenuItem("GMIF", caller, par1, par2, [](GSFlags stored, GSFlags& flags) {
        flags = stored;
        return NoError;
    });
}

GSErrCode SetMenuItemFlags(LoadedAddon& caller, void* par1, void* par2, void*)
{
    // The reference is on the stored side here, the reverse of the getter; taken by value, the new
    // flags would be lost on return.
    return WithMenuItem("SMIF", caller, par1, par2, [](GSFlags& stored, GSFlags flags) {
        stored = flags;
        return NoError;
    });
}

// Calls the feedback at each scripted cursor position, then answers the point.
GSErrCode GetPoint(LoadedAddon&, void* par1, void*, void*)
{
    if (OpenProject() == nullptr)
        return APIERR_NOPLAN;
    if (par1 == nullptr)
        return APIERR_BADPARS;
    if (Fails("GPNT"))
        return APIERR_GENERAL;
    auto& input = *static_cast<Host::PointInput*>(par1);
    UtilityState& state = Utilities();
    // Recorded before an answer is looked for, so a request that ends in a cancel is still seen.
    // The bounded length lets a prompt fill its whole array without a terminating zero.
    AddToRecord(state.askedPoints, {std::string(input.prompt, strnlen(input.prompt, sizeof input.prompt)),
        std::vector<Int16>(std::begin(input.cursorForms), std::end(input.cursorForms))});
    // With nothing scripted the input counts as cancelled, so an add-on never waits for a person.
    if (state.pointAnswers.empty() && !state.standingPointAnswer)
        return APIERR_CANCEL;
    // A copy, because pop_front destroys the queued element while the answer is still needed
    // below. Queued answers go first and once each: with two queued and a standing one, the first
    // two calls use the queue and every later call gets the standing answer.
    const PointAnswer answer = state.pointAnswers.empty() ? *state.standingPointAnswer : state.pointAnswers.front();
    if (!state.pointAnswers.empty())
        state.pointAnswers.pop_front();
    for (const Host::Coord3& cursor : answer.cursor) {
        if (input.feedback == nullptr)
            break;
        // Rubber lines are accepted only while this flag is set, so it encloses just the callback.
        // The callback's result is recorded but does not end the loop.
        state.inFeedback = true;
        AddToRecord(state.feedbackResults, input.feedback(cursor));
        state.inFeedback = false;
    }
    // Tested after the cursor positions, so a cancelled input still produces its feedback; the
    // caller's point is then left unchanged.
    if (answer.cancel)
        return APIERR_CANCEL;
    input.point = answer.point;
    return NoError;
}

GSErrCode DrawRubberLine(LoadedAddon&, void* par1, void*, void*)
{
    if (par1 == nullptr)
        return APIERR_BADPARS;
    // Reads the flag GetPoint sets around the feedback call, so a line drawn at another time is
    // refused and not recorded.
    if (!Utilities().inFeedback)
        return APIERR_REFUSEDCMD;
    if (Fails("DRLI"))
        return APIERR_GENERAL;
    const auto& line = *static_cast<const Host::RubberLine*>(par1);
    AddToRecord(Utilities().rubberLines, {line.begin, line.end, line.mode});
    return NoError;
}

// In the stand-in an entry's kind is its element's type.
GSErrCode ElementTypeToEntryKind(LoadedAddon&, void* par1, void* par2, void*)
{
    if (par1 == nullptr || par2 == nullptr)
        return APIERR_BADPARS;
    if (Fails("ET2N"))
        return APIERR_GENERAL;
    const Int32 type = *static_cast<const Int32*>(par1);
    // An unknown type is refused before par2 is written, so the caller's value survives the error.
    if (HostProject::FindKind(HostProject::ElementKinds(), type) == nullptr)
        return APIERR_BADPARS;
    *static_cast<Int32*>(par2) = type;
    return NoError;
}

} // namespace

void AddUtilitySelectors(SelectorTable& table)
{
    table.Add(SelectorGroup::Environment, Host::APIEnv_GetMenuItemFlagsID, &GetMenuItemFlags);
    table.Add(SelectorGroup::Environment, Host::APIEnv_SetMenuItemFlagsID, &SetMenuItemFlags);
    table.Add(SelectorGroup::Environment, Host::APIIo_GetPointID, &GetPoint);
    table.Add(SelectorGroup::Environment, Host::APIIo_DrawRubberLineID, &DrawRubberLine);
    table.Add(SelectorGroup::Goodies, Host::APIAny_ElemTypeToNeigID, &ElementTypeToEntryKind);
}

} // namespace HostRuntime
