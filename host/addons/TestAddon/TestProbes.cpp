// The probes of the test add-on's command 'KXT0': each makes one kind of host call
// the way an add-on makes it and answers what the host answered, so that tests can
// check the host's answers from inside an add-on. The text entry "probe" names the
// probe; further entries are its arguments.
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

#include "../Shared/CommandParameters.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/HostTable.h"
#include "Binding/OwnResources.h"
#include "GS/Blocks.h"
#include "GS/Guid.h"
#include "TestAddon.h"

namespace TestAddon {

namespace {

using namespace AddonCommands;
using Probe = std::function<GSErrCode(GSHandle parameters, GSPtr result)>;

// A missing entry and one of another kind both give an empty text: the first through the fallback,
// the second because ReadText leaves value untouched. Probes therefore cannot tell either from an
// entry that is really empty.
std::string Text(GSHandle parameters, const char* name)
{
    std::string value;
    ReadText(parameters, name, value, std::string());
    return value;
}

// Gives 0 for a missing entry as well as for one that is no integer.
Int32 Integer(GSHandle parameters, const char* name)
{
    Int32 value = 0;
    ReadInteger(parameters, name, value, 0);
    return value;
}

API_Guid GuidEntry(GSHandle parameters)
{
    GS::Guid guid;
    guid.ConvertFromString(Text(parameters, "guid"));
    return guid.ToAPIGuid();
}

GSErrCode AttributeProbe(GSHandle parameters, GSPtr result)
{
    API_Attribute attribute;
    attribute.header.type = Integer(parameters, "type");
    attribute.header.index = static_cast<Int16>(Integer(parameters, "index"));
    const std::string name = Text(parameters, "name");
    GS::UniString uniName = GS::UniString::FromUtf8(name);
    // The name is set only when one was given; otherwise the header carries just type and index.
    // The header points at the local uniName, which therefore has to be declared outside this
    // branch to outlive the host call.
    if (!name.empty())
        attribute.header.uniName = &uniName;
    const GSErrCode error = ACAPI_Attribute_Get(&attribute);
    // The header is read after the call, so a lookup by name also reports the index: index 3 gives
    // "3", a blank and the attribute's name.
    return error != NoError ? error : AnswerText(result, std::to_string(attribute.header.index) + " " + attribute.header.name);
}

GSErrCode SelectionProbe(GSHandle, GSPtr result)
{
    Host::SelectionInfo info;
    GS::Array<Host::SelectionEntry> entries;
    const GSErrCode error = ACAPI_Selection_Get(&info, &entries, false, true, false);
    // Released before the error check, so that both ways out are covered.
    GS::DisposeHandle(info.marquee);
    if (error != NoError)
        return error;
    std::string text;
    for (const Host::SelectionEntry& entry : entries)
        text += GS::Guid(entry.guid).ToString() + "\n";
    // One guid per line, in the order the host gave them; an empty selection answers an empty
    // text.
    return AnswerText(result, text);
}

GSErrCode ModuleDataProbe(GSHandle parameters, GSPtr result)
{
    API_ModulData data;
    const GSErrCode error = ACAPI_ModulData_Get(&data, GS::UniString::FromUtf8(Text(parameters, "name")));
    if (error != NoError)
        return error;
    // Copied before the handle is disposed of, with the length taken from the handle; a null
    // handle gives an empty text.
    const std::string bytes = data.dataHdl == nullptr ? "" : std::string(*data.dataHdl, GS::GetHandleSize(data.dataHdl));
    GS::DisposeHandle(data.dataHdl);
    return AnswerText(result, bytes);
}

GSErrCode ElementProbe(GSHandle parameters, GSPtr result)
{
    API_Element element;
    element.header.guid = GuidEntry(parameters);
    const GSErrCode error = ACAPI_Element_Get(&element, 0);
    return error != NoError ? error : AnswerText(result, std::to_string(element.header.type));
}

// A host call from a thread of the add-on's own.
GSErrCode ThreadProbe(GSHandle, GSPtr)
{
    GSErrCode answer = NoError;
    std::thread other([&answer]() { answer = Host_Beep(); });
    // The answer may be read only after the join, since the thread writes to it by reference.
    // Destroying a thread that is still joinable would end the process.
    other.join();
    return answer;
}

// Reads module data of the base add-on through 'KXC4', starting with a small
// buffer and doubling it while the base add-on asks for more.
GSErrCode BaseModuleDataGet(GSHandle parameters, GSPtr result)
{
    ParameterList list;
    list.AddText("operation", "get");
    list.AddText("modul", Text(parameters, "name"));
    // Starts small so that longer data goes through the too-small answer: the sizes tried are 8,
    // 16, 32 and so on.
    std::size_t size = 8;
    for (;;) {
        // Each round has its own cleared buffer, which is disposed of both before a retry and
        // before the final return.
        GSPtr buffer = GS::NewClearPtr(size);
        // One status check covers both texts added above; a list that could not be filled is never
        // sent.
        const GSErrCode answer = list.Status() != NoError ? list.Status()
                                                          : ACAPI_Command_Call(&kBaseId, FourCharCode("KXC4"), 2, list.Handle(), buffer, true);
        if (answer == kBufferTooSmall) {
            GS::DisposePtr(buffer);
            size *= 2;
            continue;
        }
        // An answer of 0 or more is taken as the number of bytes written, and they are copied
        // before the buffer goes. A negative answer is an error and is passed on unchanged.
        const std::string text = answer >= 0 ? std::string(buffer, static_cast<std::size_t>(answer)) : "";
        GS::DisposePtr(buffer);
        return answer >= 0 ? AnswerText(result, text) : answer;
    }
}

GSErrCode BaseModuleDataSet(GSHandle parameters, GSPtr)
{
    ParameterList list;
    list.AddText("operation", "set");
    list.AddText("modul", Text(parameters, "name"));
    list.AddText("data", Text(parameters, "data"));
    // No result buffer is passed, because a "set" only answers a code.
    return list.Status() != NoError ? list.Status()
                                    : ACAPI_Command_Call(&kBaseId, FourCharCode("KXC4"), 2, list.Handle(), nullptr, true);
}

// Element user data through 'KXC1': "set" stores the text, "get" answers it.
GSErrCode BaseElementData(GSHandle parameters, GSPtr result)
{
    const API_Guid guid = GuidEntry(parameters);
    const std::string operation = Text(parameters, "operation");
    ParameterList list;
    list.AddText("operation", operation);
    // List entries hold texts or integers, so the guid's raw bytes travel packed as a text, which
    // the base add-on unpacks again.
    list.AddPacked("guid", &guid, sizeof(guid));
    // Only a "set" carries data. Any other operation is sent as it was given, so the base add-on's
    // answer to an unknown one can be tested too.
    if (operation == "set")
        list.AddText("data", Text(parameters, "data"));
    // A fixed buffer of 65536 bytes is used here, without the growing retries of
    // BaseModuleDataGet.
    GSPtr buffer = GS::NewClearPtr(0x10000);
    const GSErrCode answer = list.Status() != NoError ? list.Status()
                                                      : ACAPI_Command_Call(&kBaseId, FourCharCode("KXC1"), 2, list.Handle(), buffer, true);
    const std::string text = answer > 0 && answer != kBufferTooSmall ? std::string(buffer, static_cast<std::size_t>(answer)) : "";
    GS::DisposePtr(buffer);
    // Only a "get" turns the answer into text for the caller; a "set" hands back the base add-on's
    // code.
    return operation == "get" && answer >= 0 ? AnswerText(result, text) : answer;
}

GSErrCode UndoProbe(GSHandle parameters, GSPtr)
{
    const std::string mode = Text(parameters, "mode");
    const API_Guid guid = GuidEntry(parameters);
    // One deletion serves both the undoable and the direct case, so their answers differ only by
    // the surrounding command. The guid is captured by value.
    auto remove = [guid]() {
        // The host call takes a handle to an array of headers, so a block with room for exactly
        // one is made and freed again after the call.
        Host::ElementHeader** headers = reinterpret_cast<Host::ElementHeader**>(GS::NewClearHandle(sizeof(Host::ElementHeader)));
        (*headers)[0].guid = guid;
        const GSErrCode error = ACAPI_Element_Delete(headers, 1);
        GS::DisposeHandle(reinterpret_cast<GSHandle>(headers));
        return error;
    };
    // The exception leaves the command's body inside the host call, so the probe shows what the
    // host makes of it.
    if (mode == "throw")
        return ACAPI_CallUndoableCommand(GS::UniString::FromUtf8("Throwing"), []() -> GSErrCode { throw std::runtime_error("failed"); });
    // Deletes with no undoable command around it, to obtain the host's answer to that.
    if (mode == "outside")
        return remove();
    // Reached for any other mode, including a missing one, as the regular case.
    return ACAPI_CallUndoableCommand(GS::UniString::FromUtf8("Remove element"), remove);
}

// Queues the probe "ran" from the event loop; the host disposes of its list.
GSErrCode EventLoopProbe(GSHandle, GSPtr)
{
    ParameterList list;
    list.AddText("probe", "ran");
    if (list.Status() != NoError)
        return list.Status();
    const GSErrCode answer = Host_CallFromEventLoop(&kOwnId, ProbeCommand(), kCommandVersion, list.Handle(), true, nullptr);
    // Only an accepted call passes the list to the host, and Release then keeps the destructor
    // from freeing it. After a failure the list is still owned here and is freed on return.
    if (answer == NoError)
        list.Release();
    return answer;
}

// The keys are the values that the "probe" entry may have, so renaming one changes what callers
// must send. The table is built at the first call and constant afterwards.
const std::map<std::string, Probe>& Probes()
{
    static const std::map<std::string, Probe> probes = {
        {"register", [](GSHandle, GSPtr) { return ACAPI_Register_SupportedService(FourCharCode("KXT9"), 1); }},
        {"install", [](GSHandle, GSPtr) { return ACAPI_Install_ModulCommandHandler(FourCharCode("KXT9"), 1, nullptr); }},
        {"selfcall", [](GSHandle, GSPtr) { return ACAPI_Command_Call(&kOwnId, ProbeCommand(), kCommandVersion, nullptr, nullptr, true); }},
        {"missing-addon", [](GSHandle, GSPtr) {
             const Host::ModuleId nobody{1, 1};
             return ACAPI_Command_Call(&nobody, ProbeCommand(), 1, nullptr, nullptr, true);
         }},
        {"unsupported", [](GSHandle, GSPtr) { return ACAPI_Command_Call(&kBaseId, FourCharCode("KXZZ"), 2, nullptr, nullptr, true); }},
        {"newer-version", [](GSHandle, GSPtr) { return ACAPI_Command_Call(&kBaseId, FourCharCode("KXC5"), 3, nullptr, nullptr, true); }},
        {"attribute", &AttributeProbe},
        {"selection", &SelectionProbe},
        {"moduledata", &ModuleDataProbe},
        {"element", &ElementProbe},
        {"thread", &ThreadProbe},
        {"static-initialiser", [](GSHandle, GSPtr) { return StaticInitialiserAnswer(); }},
        {"token", [](GSHandle, GSPtr) { return Binding::HostTable::Token() != 0 ? NoError : APIERR_GENERAL; }},
        {"beep", [](GSHandle, GSPtr) { return Host_Beep(); }},
        {"dialog", [](GSHandle, GSPtr) { return AskQuestion() ? 1 : 0; }},
        {"base-module-get", &BaseModuleDataGet},
        {"base-module-set", &BaseModuleDataSet},
        {"base-element-data", &BaseElementData},
        {"undo", &UndoProbe},
        {"event-loop", &EventLoopProbe},
        {"ran", [](GSHandle, GSPtr) {
             // Reached by the call that EventLoopProbe queues. That call passes no result buffer,
             // so this log line is the visible sign that it ran.
             DBPrintf("TestAddon: the event-loop call ran");
             return NoError;
         }},
    };
    return probes;
}

} // namespace

GSErrCode RunProbe(GSHandle parameters, GSPtr result)
{
    const std::string name = Text(parameters, "probe");
    // A missing "probe" entry reads as an empty name, which is not in the table, so it is answered
    // like an unknown probe.
    auto probe = Probes().find(name);
    if (probe == Probes().end())
        return APIERR_BADPARS;
    return probe->second(parameters, result);
}

} // namespace TestAddon
