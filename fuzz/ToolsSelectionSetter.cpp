// Fuzz target: the selection setter reading the web interface's JSON against a
// small scripted host of three elements. The host checks what the setter hands
// over (a handle that holds every entry it counts) and answers as the stand-in
// does: an unknown GUID fails the whole change, a removal of nothing clears. The
// selection must only ever hold the model's elements, and a change that failed
// with a mode other than "set" must leave it as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

#include "ACUtils.h"
#include "Api/ElementTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Api/UtilityTypes.h"
#include "Binding/HostTable.h"
#include "GS/Blocks.h"

namespace {

const std::vector<API_Guid> kModel = {
    API_Guid{1, 0, 0, {}}, API_Guid{2, 0, 0, {}}, API_Guid{3, 0, 0, {}}};

std::vector<API_Guid> g_selection;

bool InModel(const API_Guid& guid)
{
    return std::find(kModel.begin(), kModel.end(), guid) != kModel.end();
}

GSErrCode SelectElements(Host::ModuleToken, Host::SelectionEntry** entries, Int32 count, bool add)
{
    const std::size_t capacity = entries == nullptr ? 0 : GS::GetHandleSize(reinterpret_cast<GSHandle>(entries));
    if (count < 0 || capacity < static_cast<std::size_t>(count) * sizeof(Host::SelectionEntry))
        __builtin_trap();
    for (Int32 i = 0; i < count; ++i)
        if (!InModel((*entries)[i].guid))
            return APIERR_BADID;
    if (!add && count == 0)
        g_selection.clear();
    for (Int32 i = 0; i < count; ++i) {
        const API_Guid& guid = (*entries)[i].guid;
        auto found = std::find(g_selection.begin(), g_selection.end(), guid);
        if (add && found == g_selection.end())
            g_selection.push_back(guid);
        else if (!add && found != g_selection.end())
            g_selection.erase(found);
    }
    return NoError;
}

// 'ET2N' for the element types of the model's kinds; other selectors are refused.
GSErrCode Goodies(Host::ModuleToken, GSType selector, void* par1, void* par2, void*)
{
    if (selector != Host::APIAny_ElemTypeToNeigID)
        return APIERR_NOTSUPPORTED;
    const Int32 type = *static_cast<const Int32*>(par1);
    if (type == Host::NoElement)
        return APIERR_BADPARS;
    *static_cast<Int32*>(par2) = type;
    return NoError;
}

void InstallHost()
{
    static void* table[Host::FunctionTableSlots] = {};
    table[0] = reinterpret_cast<void*>(std::uintptr_t(1));
    table[8] = reinterpret_cast<void*>(&Goodies);
    table[39] = reinterpret_cast<void*>(&SelectElements);
    Binding::HostTable::Receive(table);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (InstallHost(), true);
    (void)installed;
    Json::Value in;
    const char* text = reinterpret_cast<const char*>(data);
    if (!Json::Reader().parse(text, text + size, in, false))
        return 0;
    g_selection = {kModel[0], kModel[2]};
    const std::vector<API_Guid> before = g_selection;
    const int result = CACUtils::SetSelection(in);
    for (const API_Guid& guid : g_selection)
        if (!InModel(guid))
            __builtin_trap();
    const bool set = !(in.isObject() && in.isMember("mode")) || (in["mode"].isString() && in["mode"].asString() == "set");
    if (result != NoError && !set && g_selection != before)
        __builtin_trap();
    return 0;
}
