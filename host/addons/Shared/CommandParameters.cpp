/*
 * Builds and reads add-on command parameter lists through the host's ACAPI_Goodies selectors.
 * ParameterList makes a list, remembers the first failure and frees the list unless it was
 * released. The free functions work on a list they do not own; ReadInteger and ReadText share
 * ReadEntry for the lookup, the fallback and the kind check.
 */
#include "CommandParameters.h"


#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"

namespace AddonCommands {

ParameterList::ParameterList()
{
    // A failure here stays in m_status and turns each later Add into a no-op, so callers can add
    // everything and test Status once.
    m_status = ACAPI_Goodies(FourCharCode("PLCI"), &m_handle, nullptr, nullptr);
}

ParameterList::~ParameterList()
{
    // Null after Release, so a list that was handed over is not freed here again.
    if (m_handle != nullptr)
        ACAPI_Goodies(FourCharCode("PLCF"), m_handle, nullptr, nullptr);
}

GSErrCode ParameterList::Add(const Host::CommandParameter& parameter)
{
    if (m_status == NoError)
        m_status = ACAPI_Goodies(FourCharCode("PLCA"), m_handle, const_cast<Host::CommandParameter*>(&parameter), nullptr);
    return m_status;
}

GSErrCode ParameterList::AddText(const char* name, const std::string& text)
{
    Host::CommandParameter parameter;
    parameter.name = name;
    parameter.kind = Host::TextEntry;
    parameter.text = text.c_str();
    return Add(parameter);
}

GSErrCode ParameterList::AddInteger(const char* name, Int32 value)
{
    Host::CommandParameter parameter;
    parameter.name = name;
    parameter.kind = Host::IntegerEntry;
    parameter.intValue = value;
    return Add(parameter);
}

GSErrCode ParameterList::AddPacked(const char* name, const void* bytes, std::size_t count)
{
    return AddText(name, PackBytes(bytes, count));
}

GSErrCode LookUp(GSHandle list, const char* name, Host::CommandParameter& entry)
{
    // Resets all fields, so a reused entry carries nothing over from an earlier lookup.
    entry = Host::CommandParameter{};
    entry.name = name;
    return ACAPI_Goodies(APIAny_GetMDCLParameterID, list, &entry, nullptr);
}

GSErrCode LookUpAt(GSHandle list, Int32 index, Host::CommandParameter& entry)
{
    entry = Host::CommandParameter{};
    // The name stays unset and the index selects the entry; the callers count from 1.
    entry.index = index;
    return ACAPI_Goodies(APIAny_GetMDCLParameterID, list, &entry, nullptr);
}

GSErrCode CountEntries(GSHandle list, Int32& count)
{
    count = 0;
    return ACAPI_Goodies(APIAny_GetMDCLParameterNumID, list, &count, nullptr);
}

namespace {

// Reads the entry of that name and kind with `take`; a missing entry gives the
// fallback when there is one.
template <typename Value, typename Take>
GSErrCode ReadEntry(GSHandle list, const char* name, Int32 kind, Value& value, const std::optional<Value>& fallback, Take take)
{
    Host::CommandParameter entry;
    if (const GSErrCode error = LookUp(list, name, entry); error != NoError) {
        if (!fallback)
            return error;
        value = *fallback;
        return NoError;
    }
    // The fallback covers only a failed lookup. An entry of another kind is an error even with a
    // fallback, and value stays unchanged.
    if (entry.kind != kind)
        return APIERR_BADPARS;
    value = take(entry);
    return NoError;
}

} // namespace

GSErrCode ReadInteger(GSHandle list, const char* name, Int32& value, std::optional<Int32> fallback)
{
    return ReadEntry(list, name, Host::IntegerEntry, value, fallback, [](const Host::CommandParameter& e) { return e.intValue; });
}

GSErrCode ReadText(GSHandle list, const char* name, std::string& value, std::optional<std::string> fallback)
{
    return ReadEntry(list, name, Host::TextEntry, value, fallback, [](const Host::CommandParameter& e) { return std::string(e.text); });
}

} // namespace AddonCommands
