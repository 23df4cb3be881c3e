/*
 * Keeps the entries of each list in a map keyed by the handle the add-on received. The handle is
 * created with size 0 and serves only as a key; the data stays in the map. Every call looks the
 * handle up first, so an unknown or already disposed one is refused before anything is touched.
 */
#include "Runtime/ParameterLists.h"

#include <algorithm>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"

namespace HostRuntime {

ParameterLists::~ParameterLists()
{
    // Frees the handles of lists that were never disposed.
    for (auto& [handle, entries] : m_lists)
        GS::DisposeHandle(handle);
}

GSErrCode ParameterLists::Create(GSHandle* list)
{
    if (list == nullptr)
        return APIERR_BADPARS;
    GSHandle handle = GS::NewClearHandle(0);
    if (handle == nullptr)
        return APIERR_MEMFULL;
    m_lists.emplace(handle, std::vector<Entry>());
    *list = handle;
    return NoError;
}

GSErrCode ParameterLists::Dispose(GSHandle list)
{
    // Erasing first proves the handle belongs to this registry, so a foreign handle or a second
    // Dispose never reaches DisposeHandle.
    if (m_lists.erase(list) == 0)
        return APIERR_BADPARS;
    GS::DisposeHandle(list);
    return NoError;
}

GSErrCode ParameterLists::Add(GSHandle list, const Host::CommandParameter* parameter)
{
    auto found = m_lists.find(list);
    if (found == m_lists.end() || parameter == nullptr)
        return APIERR_BADPARS;
    if (parameter->name == nullptr || *parameter->name == '\0')
        return APIERR_BADNAME;
    std::vector<Entry>& entries = found->second;
    if (std::any_of(entries.begin(), entries.end(), [parameter](const Entry& e) { return e.name == parameter->name; }))
        return APIERR_NAMEALREADYUSED;
    const bool knownKind = parameter->kind == Host::TextEntry || parameter->kind == Host::IntegerEntry ||
                           parameter->kind == Host::DoubleEntry;
    if (!knownKind || (parameter->kind == Host::TextEntry && parameter->text == nullptr))
        return APIERR_BADPARS;
    // Name and text are copied into strings, so the caller's buffers may go away afterwards. Both
    // numbers are stored whatever the kind.
    entries.push_back(Entry{parameter->name, parameter->kind, parameter->intValue, parameter->doubleValue,
        parameter->kind == Host::TextEntry ? parameter->text : ""});
    return NoError;
}

GSErrCode ParameterLists::Count(GSHandle list, Int32* count) const
{
    auto found = m_lists.find(list);
    if (found == m_lists.end() || count == nullptr)
        return APIERR_BADPARS;
    *count = static_cast<Int32>(found->second.size());
    return NoError;
}

GSErrCode ParameterLists::Get(GSHandle list, Host::CommandParameter* parameter) const
{
    auto found = m_lists.find(list);
    if (found == m_lists.end() || parameter == nullptr)
        return APIERR_BADPARS;
    const std::vector<Entry>& entries = found->second;
    // A name takes precedence over the index. Since Fill sets the name, a caller stepping through
    // indexes with the same struct must clear it before each call, or it gets the same entry
    // again.
    if (parameter->name != nullptr && *parameter->name != '\0') {
        auto entry = std::find_if(entries.begin(), entries.end(), [parameter](const Entry& e) { return e.name == parameter->name; });
        if (entry == entries.end())
            return APIERR_BADNAME;
        // The third entry sits at offset 2 and is reported as index 3.
        Fill(*entry, static_cast<Int32>(entry - entries.begin()) + 1, parameter);
        return NoError;
    }
    if (parameter->index < 1 || static_cast<std::size_t>(parameter->index) > entries.size())
        return APIERR_BADINDEX;
    Fill(entries[parameter->index - 1], parameter->index, parameter);
    return NoError;
}

// Name and text point into the stored entry, not to copies. They hold until the list is disposed
// or gains an entry, which may move the strings.
void ParameterLists::Fill(const Entry& entry, Int32 index, Host::CommandParameter* parameter)
{
    parameter->index = index;
    parameter->name = entry.name.c_str();
    parameter->kind = entry.kind;
    parameter->intValue = entry.intValue;
    parameter->doubleValue = entry.doubleValue;
    parameter->text = entry.kind == Host::TextEntry ? entry.text.c_str() : nullptr;
}

} // namespace HostRuntime
