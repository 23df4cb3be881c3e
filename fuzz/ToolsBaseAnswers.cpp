// Fuzz target: the tools add-on reading the base add-on's answers to 'KXC1',
// 'KXC2' and 'KXC4' reads. A scripted host answers each call with a code from the
// input (one "buffer too small" answer or none first, then any code, also lengths that
// do not match what was written, then success) and writes input bytes into the result buffer,
// never past its capacity. The reader must stay inside the buffer, find it
// NUL-terminated, hand back at most capacity - 1 bytes and parse what came back
// as a user-data document without crashing. The scripted host answers every
// command alike, so an input reads with one of them, chosen by its first byte:
// each call clears a result buffer of 64 KB, which was most of an input's time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Api/HostFunctionList.h"
#include "BaseClient/BaseAddonClient.h"
#include "BaseClient/ModuleCommandCall.h"
#include "Binding/HostTable.h"
#include "GS/Blocks.h"
#include "UserData/KorvexUserData.h"
#include "Wire/ResultCodes.h"

namespace {

struct Script {
    int tooSmallAnswers = 0;
    GSErrCode code = 0;
    std::string bytes;
    int calls = 0;
};

Script g_script;
char g_list = 0;

// The scripted "buffer too small" answers, then the input's code once, then
// success: an input code of "buffer too small" makes one more call, never the
// reader's whole doubling up to its largest buffer (bounded, but far too slow to
// fuzz).
GSErrCode CommandCall(Host::ModuleToken, const Host::ModuleId*, GSType, Int32, GSHandle, GSPtr result, bool)
{
    const int call = g_script.calls++;
    if (call < g_script.tooSmallAnswers)
        return KorvexBase::kBufferTooSmall;
    if (result != nullptr) {
        const std::size_t capacity = GS::GetPtrSize(result);
        std::memcpy(result, g_script.bytes.data(), std::min(capacity, g_script.bytes.size()));
    }
    return call == g_script.tooSmallAnswers ? g_script.code : NoError;
}

// Parameter lists: a stand-in handle; every entry is accepted.
GSErrCode Goodies(Host::ModuleToken, GSType selector, void* par1, void*, void*)
{
    if (selector == FourCharCode("PLCI"))
        *static_cast<GSHandle*>(par1) = reinterpret_cast<GSHandle>(&g_list);
    return NoError;
}

void InstallHost()
{
    static void* table[Host::FunctionTableSlots] = {};
    table[0] = reinterpret_cast<void*>(std::uintptr_t(1));
    table[5] = reinterpret_cast<void*>(&CommandCall);
    table[8] = reinterpret_cast<void*>(&Goodies);
    Binding::HostTable::Receive(table);
}

void CheckRead(GSType command)
{
    g_script.calls = 0;
    ModuleCommandCall call;
    call.AddCStringParameter("operation", "get");
    call.Execute(command);
    const std::size_t capacity = call.Capacity();
    if (capacity > 0 && call.Data()[capacity - 1] != '\0')
        __builtin_trap();
    std::string text;
    call.GetResultText(text);
    if (capacity > 0 && text.size() > capacity - 1)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (InstallHost(), true);
    (void)installed;
    if (size < 5)
        return 0;
    // At most one "buffer too small" answer before the scripted one: a second
    // doubling runs the same code again on a buffer twice as large, and clearing
    // those buffers was most of an input's time.
    g_script.tooSmallAnswers = data[0] % 2;
    std::memcpy(&g_script.code, data + 1, sizeof g_script.code);
    g_script.bytes.assign(reinterpret_cast<const char*>(data + 5), size - 5);
    static const char* const kCommands[] = {"KXC1", "KXC2", "KXC4"};
    CheckRead(FourCharCode(kCommands[(data[0] / 2) % 3]));
    g_script.calls = 0;
    KorvexUserData document;
    BaseAddonClient::ReadModuleDataFromBase(document, "settings");
    return 0;
}
