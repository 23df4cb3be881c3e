/*
 * Answers the eight add-on commands by turning each parameter list into calls on the host's
 * element, attribute and module data functions, and logs the outcome. Handlers run inside Serve,
 * which looks at the environment switch before anything else; the three data commands add
 * ServeRead for scripted answers and Dispatch to choose a get or set body. A get body fetches a
 * record that AnswerStored copies into the caller's buffer and frees; a set body makes a handle,
 * lends it to the host call and then frees it. Identities collected by AddonInfo stay in one
 * shared map, which FindCaller reads.
 */
#include "FakeBaseServices.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "../Shared/CommandParameters.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "GS/Blocks.h"
#include "GS/UniString.h"

namespace FakeBase {

namespace {

using namespace AddonCommands;

constexpr UInt16 kPlatformSign = 0x5757; // 'WW'
constexpr GSFlags kUserDataFlags = 12;
// Answered when an entry exists but holds another kind of value; a failed lookup passes on the
// host's own error instead.
constexpr GSErrCode kWrongEntryKind = 2;
// Besides stored data of a newer version, KeepInMemory answers this for an entry whose name it
// does not expect.
constexpr GSErrCode kNewerData = 3;

// Keyed by the caller's "addon_id". AddonInfo adds and updates entries and nothing removes them,
// so an identity stays known as long as the add-on is loaded.
std::map<Int32, CallerIdentity>& Callers()
{
    static std::map<Int32, CallerIdentity> callers;
    return callers;
}

// The environment is read afresh on each call, so a changed value counts from the next command on.
// An unset variable gives an empty text, which matches none of the scripted values.
std::string Switch()
{
    const char* value = std::getenv("KORVEX_FAKE_BASE");
    return value == nullptr ? std::string() : value;
}

// A text entry's value when it is present and a text.
std::optional<std::string> TextEntry(GSHandle list, const char* name)
{
    std::string value;
    // No fallback is passed, so ReadText fails for a missing entry and for one of another kind
    // alike, and callers cannot tell the two apart.
    if (ReadText(list, name, value) != NoError)
        return std::nullopt;
    return value;
}

// The operation of a data command: "get", "set", or nothing when the entry is no
// text (the command then does nothing); a missing entry gives the host's error.
GSErrCode ReadOperation(GSHandle list, std::optional<std::string>& operation)
{
    Host::CommandParameter entry;
    if (const GSErrCode error = LookUp(list, "operation", entry); error != NoError)
        return error;
    // Cleared before the kind is looked at, so an entry that is no text cannot leave an earlier
    // operation in place.
    operation.reset();
    if (entry.kind == Host::TextEntry)
        operation = entry.text;
    return NoError;
}

bool IsOperation(const std::string& operation, const char* name)
{
    return GS::CHCompareTexts(operation.c_str(), name, 1) == 0;
}

// Copies the stored bytes into the result buffer, refusing newer data versions;
// releases the handle on every path.
template <typename Record>
GSErrCode AnswerStored(Record& record, GSPtr result, Int32 newestVersion)
{
    std::string bytes;
    // The bytes are copied out first because the handle is gone before either return below. The
    // length comes from the handle, so the data may contain zero bytes; a null handle gives an
    // empty text.
    if (record.dataHdl != nullptr)
        bytes.assign(*record.dataHdl, GS::GetHandleSize(record.dataHdl));
    GS::DisposeHandle(record.dataHdl);
    record.dataHdl = nullptr;
    // With a newest version of 1, a record of version 1 is answered, while one of version 2 gives
    // kNewerData and leaves the result buffer untouched.
    if (record.dataVersion > newestVersion)
        return kNewerData;
    return AnswerText(result, bytes);
}

// A host handle with the text's bytes, null for an empty text.
GSHandle DataHandle(const std::string& text)
{
    // The caller owns the new handle and disposes of it after the host call. Its size is the
    // text's length without a terminating zero, which fits AnswerStored taking the length from the
    // handle.
    return text.empty() ? nullptr : GS::NewHandleFrom(text.data(), text.size());
}

void Record(const char* command, const std::string& what)
{
    DBPrintf("FakeBase %s %s", command, what.c_str());
}

// Runs the command unless the switch forces an error.
template <typename Body>
GSErrCode Serve(const char* command, Body body)
{
    // Checked before the body so that a forced error cannot change stored data: "error:7" logs
    // "forced error 7" and answers 7.
    if (const std::optional<GSErrCode> error = ForcedError()) {
        Record(command, "forced error " + std::to_string(*error));
        return *error;
    }
    const GSErrCode result = body();
    Record(command, "answered " + std::to_string(result));
    return result;
}

// The answer of a data read that the switch scripts, else nothing:
// "too-small" asks for a larger buffer for ever, "newer-empty" answers that the
// data is of a newer version without writing anything, "lying:<n>" writes a
// short text and answers the length n.
std::optional<GSErrCode> ScriptedReadAnswer(GSPtr result)
{
    const std::string value = Switch();
    if (value == "too-small")
        return kBufferTooSmall;
    if (value == "newer-empty")
        return kNewerData;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (value.rfind("lying:", 0) != 0)
        return std::nullopt;
    static constexpr char kShortText[] = "{\"lie\":1}";
    // The text has nine characters, and sizeof counts its terminating zero as a tenth byte. A
    // missing buffer or one below ten bytes is left unwritten, yet the scripted length is still
    // answered.
    if (result != nullptr && GS::GetPtrSize(result) >= sizeof kShortText)
        std::memcpy(result, kShortText, sizeof kShortText);
    // Skips the six characters of "lying:". Base 0 accepts decimal, 0x and leading-zero octal
    // numbers, so "lying:0x20" answers 32.
    return static_cast<GSErrCode>(std::strtoll(value.c_str() + 6, nullptr, 0));
}

// A data command: the scripted read answer when there is one, else the body.
template <typename Body>
GSErrCode ServeRead(const char* command, GSPtr result, Body body)
{
    return Serve(command, [&]() {
        // Comes before the body looks at the operation, so a scripted answer also replaces a
        // "set", which then stores nothing.
        if (const std::optional<GSErrCode> answer = ScriptedReadAnswer(result))
            return *answer;
        return body();
    });
}

// The names of the list's entries, in order, separated by blanks.
std::string EntryNames(GSHandle list)
{
    Int32 count = 0;
    std::string names;
    CountEntries(list, count);
    // Entries are numbered from 1, so the last one is at count itself.
    for (Int32 index = 1; index <= count; ++index) {
        Host::CommandParameter entry;
        // An entry that cannot be read or has no name is left out without ending the listing.
        if (LookUpAt(list, index, entry) == NoError && entry.name != nullptr) {
            if (!names.empty())
                names += ' ';
            names += entry.name;
        }
    }
    return names;
}

GSErrCode AddonInfo(GSHandle list, GSPtr, bool)
{
    return Serve("KXC0", [list]() {
        Int32 id = 0;
        if (ReadInteger(list, "addon_id", id) != NoError)
            id = 0;
        // Creates the identity at the first call with this id and updates it later: a text missing
        // from a later call keeps its earlier value. Callers without an integer "addon_id" share
        // the record under 0.
        CallerIdentity& caller = Callers()[id];
        if (std::optional<std::string> name = TextEntry(list, "addon_name"))
            caller.name = *name;
        if (std::optional<std::string> url = TextEntry(list, "server_url"))
            caller.serverUrl = *url;
        if (std::optional<std::string> brand = TextEntry(list, "addon_brand"))
            caller.brand = *brand;
        Record("KXC0", "entries " + EntryNames(list));
        Record("KXC0", "caller " + std::to_string(id) + " " + caller.name);
        return NoError;
    });
}

GSErrCode GetElementData(GSHandle list, GSPtr result)
{
    Host::ElementHeader header;
    Host::CommandParameter guid;
    // A missing guid does not end the command here: the header goes to the host as it stands and
    // the host's answer decides. SetElementData, in contrast, returns the failed lookup's code.
    if (LookUp(list, "guid", guid) == NoError && guid.kind == Host::TextEntry)
        UnpackBytes(guid.text, &header.guid, sizeof(header.guid));
    API_ElementUserData data;
    if (const GSErrCode error = ACAPI_Element_GetUserData(&header, &data, 0); error != NoError)
        return error;
    return AnswerStored(data, result, 1);
}

GSErrCode SetElementData(GSHandle list)
{
    Host::ElementHeader header;
    Host::CommandParameter guid;
    Host::CommandParameter text;
    const GSErrCode guidLookup = LookUp(list, "guid", guid);
    const int unpacked = guidLookup == NoError && guid.kind == Host::TextEntry ? UnpackBytes(guid.text, &header.guid, 16) : 0;
    const GSErrCode dataLookup = LookUp(list, "data", text);
    // The codes are combined bit by bit. A single failure comes out unchanged, but two failures
    // mix: 0x10 and 0x03 would give 0x13.
    if ((guidLookup | unpacked | dataLookup) != 0)
        return guidLookup | unpacked | dataLookup;
    if (text.kind != Host::TextEntry)
        return kWrongEntryKind;
    // Stored as version 1, the newest that GetElementData accepts, so the text can be read back.
    // An empty text is stored as a null handle.
    API_ElementUserData data{1, kPlatformSign, kUserDataFlags, DataHandle(text.text)};
    const GSErrCode result = ACAPI_Element_SetUserData(&header, &data);
    // The handle stays with this function whether the store succeeded or not, so nothing may
    // return between making it and this line.
    GS::DisposeHandle(data.dataHdl);
    return result;
}

// A data command's operation: get, set, or 0x81060068 for another one.
template <typename Get, typename Set>
GSErrCode Dispatch(GSHandle list, Get get, Set set)
{
    // Called before the list is examined, so it also takes effect for a command that is then
    // refused.
    ACAPI_KeepInMemory(true);
    Int32 count = 0;
    // The count itself is not used; the call only makes sure that the list can be read before the
    // operation is looked up.
    if (const GSErrCode error = CountEntries(list, count); error != NoError)
        return error;
    std::optional<std::string> operation;
    if (const GSErrCode error = ReadOperation(list, operation); error != NoError)
        return error;
    if (!operation)
        return NoError;
    if (IsOperation(*operation, "get"))
        return get();
    if (IsOperation(*operation, "set"))
        return set();
    return APIERR_BADPARS;
}

GSErrCode ElementData(GSHandle list, GSPtr result, bool)
{
    return ServeRead("KXC1", result, [&]() { return Dispatch(list, [&]() { return GetElementData(list, result); }, [&]() { return SetElementData(list); }); });
}

// The attribute the entries "type" and "index" name: 0, the OR of failed
// lookups, or 2 when one is no integer.
GSErrCode ReadAttributeKey(GSHandle list, Host::AttributeHeader& header)
{
    Host::CommandParameter type;
    Host::CommandParameter index;
    // The single | runs both lookups even when the first one fails, unlike ||, so the answer
    // combines both codes.
    const GSErrCode lookups = LookUp(list, "type", type) | LookUp(list, "index", index);
    if (lookups != NoError)
        return lookups;
    if (type.kind != Host::IntegerEntry || index.kind != Host::IntegerEntry)
        return kWrongEntryKind;
    header.type = type.intValue;
    // The entry holds an Int32 and the header an Int16, so an index arrives unchanged only up to
    // 32767.
    header.index = static_cast<Int16>(index.intValue);
    return NoError;
}

GSErrCode GetAttributeData(GSHandle list, GSPtr result)
{
    Host::AttributeHeader header;
    if (const GSErrCode error = ReadAttributeKey(list, header); error != NoError)
        return error;
    API_AttributeUserData data;
    if (const GSErrCode error = ACAPI_Attribute_GetUserData(&header, &data); error != NoError)
        return error;
    return AnswerStored(data, result, 1);
}

GSErrCode SetAttributeData(GSHandle list)
{
    Host::CommandParameter type;
    Host::CommandParameter index;
    Host::CommandParameter text;
    // Looks up the key together with the data instead of using ReadAttributeKey, so one answer
    // covers all three entries and no handle is made until they have passed both checks.
    const GSErrCode lookups = LookUp(list, "type", type) | LookUp(list, "index", index) | LookUp(list, "data", text);
    if (lookups != NoError)
        return lookups;
    if (type.kind != Host::IntegerEntry || index.kind != Host::IntegerEntry || text.kind != Host::TextEntry)
        return kWrongEntryKind;
    Host::AttributeHeader header;
    header.type = type.intValue;
    header.index = static_cast<Int16>(index.intValue);
    API_AttributeUserData data{1, kPlatformSign, kUserDataFlags, DataHandle(text.text)};
    const GSErrCode result = ACAPI_Attribute_SetUserData(&header, &data);
    GS::DisposeHandle(data.dataHdl);
    return result;
}

GSErrCode AttributeData(GSHandle list, GSPtr result, bool)
{
    // Logged outside ServeRead, so the entry names appear even when a forced or scripted answer
    // keeps the command from running.
    Record("KXC2", "entries " + EntryNames(list));
    return ServeRead("KXC2", result, [&]() { return Dispatch(list, [&]() { return GetAttributeData(list, result); }, [&]() { return SetAttributeData(list); }); });
}

GSErrCode GetModuleData(GSHandle list, GSPtr result)
{
    // A missing "modul" entry becomes an empty name, and the host's answer for that name is passed
    // on.
    const GS::UniString name = GS::UniString::FromUtf8(TextEntry(list, "modul").value_or(""));
    API_ModulData info;
    if (const GSErrCode error = ACAPI_ModulData_GetInfo(&info, name); error != NoError)
        return error;
    // The version is known from the info alone, so data of version 2 or above is refused before
    // its bytes are fetched. The limit is the same as in AnswerStored below, where versions above
    // 1 are refused.
    if (info.dataVersion >= 2)
        return kNewerData;
    API_ModulData data;
    if (const GSErrCode error = ACAPI_ModulData_Get(&data, name); error != NoError)
        return error;
    return AnswerStored(data, result, 1);
}

GSErrCode SetModuleData(GSHandle list)
{
    const GS::UniString name = GS::UniString::FromUtf8(TextEntry(list, "modul").value_or(""));
    Host::CommandParameter text;
    if (const GSErrCode error = LookUp(list, "data", text); error != NoError)
        return error;
    if (text.kind != Host::TextEntry)
        return kWrongEntryKind;
    API_ModulData data{1, kPlatformSign, DataHandle(text.text)};
    const GSErrCode result = ACAPI_ModulData_Store(&data, name);
    GS::DisposeHandle(data.dataHdl);
    return result;
}

GSErrCode ModuleData(GSHandle list, GSPtr result, bool)
{
    Record("KXC4", "entries " + EntryNames(list));
    return ServeRead("KXC4", result, [&]() { return Dispatch(list, [&]() { return GetModuleData(list, result); }, [&]() { return SetModuleData(list); }); });
}

// Switches keeping on, then applies the entries in order, so the last one decides: values 1 and 0
// end with it off, and an empty list leaves it on. The first unexpected entry ends the command,
// but the entries before it have already taken effect.
GSErrCode KeepInMemory(GSHandle list, GSPtr, bool)
{
    return Serve("KXC3", [list]() {
        ACAPI_KeepInMemory(true);
        Int32 count = 0;
        if (const GSErrCode error = CountEntries(list, count); error != NoError)
            return error;
        for (Int32 index = 1; index <= count; ++index) {
            Host::CommandParameter entry;
            if (const GSErrCode error = LookUpAt(list, index, entry); error != NoError)
                return error;
            if (std::strcmp(entry.name, "keepInMemory") != 0)
                return kNewerData;
            if (entry.kind != Host::IntegerEntry)
                return kWrongEntryKind;
            ACAPI_KeepInMemory(entry.intValue != 0);
        }
        return NoError;
    });
}

// Uses neither the list nor the buffer, so a call with null for both, as the test add-on makes it,
// is answered with 0.
GSErrCode Ping(GSHandle, GSPtr, bool)
{
    return Serve("KXC5", []() {
        ACAPI_KeepInMemory(true);
        return NoError;
    });
}

GSErrCode ConnectEticsLibrary(GSHandle, GSPtr, bool)
{
    return Serve("KXC6", []() { return NoError; });
}

GSErrCode Etics(GSHandle list, GSPtr, bool)
{
    return Serve("KXC7", [list]() {
        ACAPI_KeepInMemory(true);
        // The operation is only logged, not acted on; a missing one, or one that is no text, shows
        // as "(none)".
        Record("KXC7", "operation " + TextEntry(list, "operation").value_or("(none)"));
        return NoError;
    });
}

} // namespace

// RegisterInterface walks this table and stops at the first failure, so a command's place decides
// whether it is still registered after another one failed.
const Command kRegistrationOrder[8] = {{FourCharCode("KXC0"), &AddonInfo}, {FourCharCode("KXC5"), &Ping},
    {FourCharCode("KXC1"), &ElementData}, {FourCharCode("KXC2"), &AttributeData}, {FourCharCode("KXC4"), &ModuleData},
    {FourCharCode("KXC3"), &KeepInMemory}, {FourCharCode("KXC6"), &ConnectEticsLibrary}, {FourCharCode("KXC7"), &Etics}};

// Position matters: Initialize answers NoError when one of the first seven installations fails,
// while the result of the last entry becomes its own answer.
const Command kInstallationOrder[8] = {{FourCharCode("KXC0"), &AddonInfo}, {FourCharCode("KXC1"), &ElementData},
    {FourCharCode("KXC2"), &AttributeData}, {FourCharCode("KXC4"), &ModuleData}, {FourCharCode("KXC3"), &KeepInMemory},
    {FourCharCode("KXC6"), &ConnectEticsLibrary}, {FourCharCode("KXC5"), &Ping}, {FourCharCode("KXC7"), &Etics}};

// Searches without creating an entry for an unknown id, and returns a copy, which later AddonInfo
// calls do not change.
std::optional<CallerIdentity> FindCaller(Int32 id)
{
    auto found = Callers().find(id);
    return found == Callers().end() ? std::nullopt : std::optional<CallerIdentity>(found->second);
}

bool IsAbsent()
{
    return Switch() == "absent";
}

std::optional<GSErrCode> ForcedError()
{
    const std::string value = Switch();
    if (value.rfind("error:", 0) != 0)
        return std::nullopt;
    // Parsed as long long before the cast, so a large code such as 0x81060068 is not cut off by
    // the parser. "error:0" also counts as forced: commands answer 0 without running.
    return static_cast<GSErrCode>(std::strtoll(value.c_str() + 6, nullptr, 0));
}

} // namespace FakeBase
