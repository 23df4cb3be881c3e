/*
 * Answers the status routes by passing JSON text to the host's functions and reading back what
 * they leave. The getters share HandOff, which lends the text out and parses it afterwards.
 * Selection and pens rest on the host alone, while add-on and localization information is filled
 * by the base class first, so the host amends a finished value.
 */
#include "Flat/StatusHandlerCS.h"

#include "Flat/AddonCS.h"
#include "Flat/FlatBorder.h"

namespace {

// The entry's answer on the value handed to it, and whether the text it left parsed.
template <typename Entry, typename... Arguments>
bool HandOff(Entry entry, Json::Value& value, Arguments... arguments)
{
    Flat::JsonHandOff text(value);
    const bool answer = Flat::CallHost(entry, text.Address(), arguments...);
    // TakeInto stands left of the && so that it runs even when the entry answered false. The
    // result is true only if the text parsed and the entry agreed.
    return text.TakeInto(value) && answer;
}

} // namespace

StatusHandlerCS::StatusHandlerCS(AddonCS* owner) : StatusHandlerBase(owner), m_addon(owner)
{
    // Only the getter decides on the route: a table with just setSelection does not register
    // "selection" here.
    if (owner->statusTable.getSelection)
        owner->RegisterRequestHandler(*this, L"selection");
    if (owner->statusTable.getPens)
        owner->RegisterRequestHandler(*this, L"pens");
}

bool StatusHandlerCS::DoGetSelection(Json::Value& out, bool flag)
{
    const KXStatusGetSelection entry = m_addon->statusTable.getSelection;
    return entry && HandOff(entry, out, flag);
}

void StatusHandlerCS::DoSetSelection(const Json::Value& selection)
{
    const KXStatusSetSelection entry = m_addon->statusTable.setSelection;
    if (!entry) {
        StatusHandlerBase::DoSetSelection(selection);
        return;
    }
    // The selection is const and the text is not taken back, so changes the host makes to it are
    // dropped.
    Flat::JsonHandOff text(selection);
    Flat::CallHost(entry, text.Address());
}

bool StatusHandlerCS::DoGetPens(Json::Value& out)
{
    const KXStatusGetJson entry = m_addon->statusTable.getPens;
    return entry && HandOff(entry, out);
}

bool StatusHandlerCS::DoGetAddonInfo(Json::Value& out)
{
    const bool filled = StatusHandlerBase::DoGetAddonInfo(out);
    const KXStatusGetJson entry = m_addon->statusTable.getAddonInfo;
    // With an entry present, the base class's own answer no longer counts.
    return entry ? HandOff(entry, out) : filled;
}

bool StatusHandlerCS::DoGetLocalizationInfo(Json::Value& out)
{
    const bool filled = StatusHandlerBase::DoGetLocalizationInfo(out);
    const KXStatusGetJson entry = m_addon->statusTable.getLocalizationInfo;
    return entry ? HandOff(entry, out) : filled;
}

void StatusHandlerCS::ReloadLocalizations()
{
    StatusHandlerBase::ReloadLocalizations();
    if (const KXStatusReloadLocalizations entry = m_addon->statusTable.reloadLocalizations)
        Flat::CallHost(entry);
}
