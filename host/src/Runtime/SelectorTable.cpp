/*
 * Fills the table on construction by handing it to one Add function per area, and afterwards
 * answers calls by looking up the pair of group and selector.
 */
#include "Runtime/SelectorTable.h"

#include "Api/ErrorCodes.h"

namespace HostRuntime {

SelectorTable::SelectorTable()
{
    AddCommandSelectors(*this);
    AddProjectSelectors(*this);
    AddInterfaceSelectors(*this);
    AddEditingSelectors(*this);
    AddElementWriteSelectors(*this);
    AddEnvironmentSelectors(*this);
    AddUtilitySelectors(*this);
    AddExportSelectors(*this);
    AddDrawingSelectors(*this);
    AddWorksheetSelectors(*this);
}

void SelectorTable::Add(SelectorGroup group, GSType selector, SelectorHandler handler)
{
    // Assignment replaces an existing entry: if two areas add the same pair, the one added later
    // wins.
    m_handlers[{group, selector}] = handler;
}

GSErrCode SelectorTable::Call(SelectorGroup group, GSType selector, LoadedAddon& caller, void* par1, void* par2, void* par3) const
{
    auto found = m_handlers.find({group, selector});
    return found == m_handlers.end() ? APIERR_NOTSUPPORTED : found->second(caller, par1, par2, par3);
}

} // namespace HostRuntime
