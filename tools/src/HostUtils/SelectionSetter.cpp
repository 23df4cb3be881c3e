// The selection setter: changes the host selection by a JSON description of
// elements ({"mode": ..., <GUID>: ..., <kind>: {<GUID>: ...} or [<GUID> or {"id": <GUID>}]}).
#include <cstring>
#include <string>
#include <vector>

#include <json/json.h>

#include "ACUtils.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Api/UtilityTypes.h"
#include "GS/Blocks.h"
#include "GS/Guid.h"
#include "HostUtils/HostElementTypes.h"

namespace {

constexpr char kMode[] = "mode";
// The entry kind of an element named by its GUID alone.
constexpr Int32 kElementEntry = 1;

// A value's text: a string as it is, another scalar as jsoncpp prints it, and
// the empty text for objects and arrays.
std::string TextOf(const Json::Value& value)
{
    if (value.isString())
        return value.asString();
    return value.isConvertibleTo(Json::stringValue) && !value.isNull() ? value.asString() : std::string();
}

Host::SelectionEntry EntryOf(Int32 kind, const std::string& guidText)
{
    Host::SelectionEntry entry;
    entry.kind = kind;
    GS::Guid guid;
    guid.ConvertFromString(guidText);
    entry.guid = guid.ToAPIGuid();
    return entry;
}

// The selection-entry kind of an element kind's name; 0 when the host has none.
Int32 EntryKindOf(const std::string& kindName)
{
    Int32 hostType = HostElementTypeOf(ElementTypeFromString(kindName));
    Int32 kind = 0;
    if (ACAPI_Goodies(Host::APIAny_ElemTypeToNeigID, &hostType, &kind, nullptr) != NoError)
        return 0;
    return kind;
}

// The elements a kind's object (by member names) or array (by items) names.
void CollectKind(const std::string& kindName, const Json::Value& elements, std::vector<Host::SelectionEntry>& entries)
{
    const Int32 kind = EntryKindOf(kindName);
    if (elements.isObject()) {
        for (const std::string& guid : elements.getMemberNames())
            entries.push_back(EntryOf(kind, guid));
        return;
    }
    for (const Json::Value& item : elements)
        entries.push_back(EntryOf(kind, item.isObject() ? TextOf(item["id"]) : TextOf(item)));
}

// One member (object form: `key` is its name) or item (array form: no key).
void Collect(const std::string* key, const Json::Value& value, std::vector<Host::SelectionEntry>& entries)
{
    if (value.isObject() || value.isArray())
        CollectKind(key != nullptr ? *key : std::string(), value, entries);
    else
        entries.push_back(EntryOf(kElementEntry, key != nullptr ? *key : TextOf(value)));
}

std::vector<Host::SelectionEntry> CollectEntries(const Json::Value& in)
{
    std::vector<Host::SelectionEntry> entries;
    if (in.isObject()) {
        for (const std::string& key : in.getMemberNames())
            if (key != kMode)
                Collect(&key, in[key], entries);
    } else if (in.isArray()) {
        for (const Json::Value& item : in)
            Collect(nullptr, item, entries);
    }
    return entries;
}

GSErrCode SelectEntries(const std::vector<Host::SelectionEntry>& entries, bool add)
{
    const std::size_t size = entries.size() * sizeof(Host::SelectionEntry);
    GSHandle handle = GS::NewHandle(size);
    if (handle == nullptr)
        return APIERR_MEMFULL;
    std::memcpy(*handle, entries.data(), size);
    const GSErrCode result = Host_SelectElements(reinterpret_cast<Host::SelectionEntry**>(handle),
        static_cast<Int32>(entries.size()), add);
    GS::DisposeHandle(handle);
    return result;
}

} // namespace

int CACUtils::SetSelection(const Json::Value& in)
{
    const std::string mode = in.isObject() && in.isMember(kMode) ? TextOf(in[kMode]) : "set";
    if (mode == "set") {
        if (const GSErrCode error = Host_SelectElements(nullptr, 0, false); error != NoError)
            return error;
    }
    const std::vector<Host::SelectionEntry> entries = CollectEntries(in);
    // The host reads a removal of nothing as "deselect all": nothing named changes nothing.
    if (entries.empty())
        return NoError;
    return SelectEntries(entries, mode != "sub");
}
