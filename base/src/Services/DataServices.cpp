/*
 * Answers the commands by which other add-ons store and fetch user data, identify themselves and
 * keep this add-on loaded. Each handler runs its body through Serve. The three data commands go on
 * through DataCommand, which pins the add-on and lets DispatchOperation choose between a getter
 * and a setter. Getters pass the host's data to AnswerStored; setters read their entries first,
 * then build a data handle and give it to the host. The identity command instead writes to the
 * registry of calling add-ons.
 */
#include "Services/DataServices.h"

#include <limits>
#include <optional>
#include <string>

#include "Addon/HandlerGuard.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "GS/Blocks.h"
#include "Services/AddonWrapper.h"
#include "Services/LibraryConnection.h"
#include "Services/StoredData.h"
#include "Wire/EntryReaders.h"
#include "Wire/Operation.h"
#include "Wire/ResultCodes.h"

namespace KorvexBase {

namespace {

// Pins the add-on and counts the entries: the count's failure, else 0.
GSErrCode PinAndCount(GSHandle parameters)
{
    // Pinning comes before the count, so the add-on stays loaded even when the parameter list
    // turns out to be unreadable.
    ACAPI_KeepInMemory(true);
    // The number itself is not used; counting serves to find out whether the list can be read.
    Int32 count = 0;
    return CountEntries(parameters, count);
}

// A text entry read into `field` when it is present and a text.
void ReadIdentityField(GSHandle parameters, const char* name, GS::UniString& field)
{
    // Read into a local first, so an entry that is missing or no text leaves the earlier value
    // alone. A second call that brings only "server_url" therefore keeps the name and the brand.
    GS::UniString value;
    if (ReadText(parameters, {name}, value) == NoError)
        field = value;
}

// The entry "data", which must be a text: the lookup's error, kWrongEntryType, or 0.
GSErrCode ReadData(const Host::CommandParameter& entry, std::string& data)
{
    if (entry.kind != Host::TextEntry)
        return kWrongEntryType;
    // A text entry without a pointer counts as empty text, because a std::string must not be made
    // from a null pointer.
    data = entry.text != nullptr ? entry.text : "";
    return NoError;
}

GSErrCode GetElementData(GSHandle parameters, GSPtr result)
{
    if (const GSErrCode error = PinAndCount(parameters); error != NoError)
        return error;
    Host::ElementHeader header;
    // Starts from a zeroed GUID. The result of ReadPacked is not tested here, so the host's answer
    // decides.
    header.guid = API_Guid{};
    ReadPacked(parameters, {"guid"}, &header.guid, sizeof header.guid);
    API_ElementUserData data;
    if (const GSErrCode error = ACAPI_Element_GetUserData(&header, &data, 0); error != NoError)
        return error;
    return AnswerStored(data.dataVersion, data.dataHdl, result);
}

GSErrCode SetElementData(GSHandle parameters)
{
    if (const GSErrCode error = PinAndCount(parameters); error != NoError)
        return error;
    Host::ElementHeader header;
    header.guid = API_Guid{};
    const GSErrCode unpacked = ReadPacked(parameters, {"guid"}, &header.guid, sizeof header.guid);
    Host::CommandParameter entry;
    const GSErrCode lookup = LookUpEntry(parameters, {"data"}, entry);
    // Both entries are looked up before either result is judged. If one fails, the OR is its code
    // unchanged, as 5 | 0 is 5; if both fail, the bits mix, as 5 | 3 gives 7, which need not be
    // the code of either.
    if (unpacked != NoError || lookup != NoError)
        return unpacked | lookup;
    std::string text;
    if (const GSErrCode error = ReadData(entry, text); error != NoError)
        return error;
    API_ElementUserData data{kDataVersion, kPlatformSign, kUserDataFlags, nullptr};
    if (const GSErrCode error = NewDataHandle(text, data.dataHdl); error != NoError)
        return error;
    // Stays in scope until the function returns, so the handle is still there during the host
    // call.
    const OwnedHandle owned(data.dataHdl);
    return ACAPI_Element_SetUserData(&header, &data);
}

// The attribute header of the integer entries "type" and "index": the OR of the
// lookups' errors, kWrongEntryType, APIERR_BADINDEX for an index the header
// cannot hold (cut to 16 bits it would name another attribute), or 0.
GSErrCode ReadAttributeHeader(GSHandle parameters, Host::AttributeHeader& header, Host::CommandParameter* data)
{
    Host::CommandParameter type;
    Host::CommandParameter index;
    // A single | makes both lookups run whatever the first one gives; the sum of their bits is 0
    // only when neither failed.
    GSErrCode lookups = LookUpEntry(parameters, {"type"}, type) | LookUpEntry(parameters, {"index"}, index);
    // Only the setter passes `data`; its lookup joins the same OR, so a missing text is reported
    // together with a missing type or index.
    if (data != nullptr)
        lookups |= LookUpEntry(parameters, {"data"}, *data);
    if (lookups != NoError)
        return lookups;
    // The kinds are checked before intValue is read, since only an integer entry carries a
    // meaningful one.
    if (type.kind != Host::IntegerEntry || index.kind != Host::IntegerEntry)
        return kWrongEntryType;
    // Int16 holds -32768 to 32767. An index of 65537 would become 1 in the cast below, so it is
    // refused here, and so is 32768.
    if (index.intValue < std::numeric_limits<Int16>::min() || index.intValue > std::numeric_limits<Int16>::max())
        return APIERR_BADINDEX;
    header.type = type.intValue;
    header.index = static_cast<Int16>(index.intValue);
    return NoError;
}

GSErrCode GetAttributeData(GSHandle parameters, GSPtr result)
{
    if (const GSErrCode error = PinAndCount(parameters); error != NoError)
        return error;
    Host::AttributeHeader header;
    if (const GSErrCode error = ReadAttributeHeader(parameters, header, nullptr); error != NoError)
        return error;
    API_AttributeUserData data;
    if (const GSErrCode error = ACAPI_Attribute_GetUserData(&header, &data); error != NoError)
        return error;
    return AnswerStored(data.dataVersion, data.dataHdl, result);
}

GSErrCode SetAttributeData(GSHandle parameters)
{
    if (const GSErrCode error = PinAndCount(parameters); error != NoError)
        return error;
    Host::AttributeHeader header;
    Host::CommandParameter entry;
    std::string text;
    // Finds all three entries and checks the two integers; that "data" is a text is checked by
    // ReadData afterwards.
    if (const GSErrCode error = ReadAttributeHeader(parameters, header, &entry); error != NoError)
        return error;
    if (const GSErrCode error = ReadData(entry, text); error != NoError)
        return error;
    API_AttributeUserData data{kDataVersion, kPlatformSign, kUserDataFlags, nullptr};
    if (const GSErrCode error = NewDataHandle(text, data.dataHdl); error != NoError)
        return error;
    const OwnedHandle owned(data.dataHdl);
    return ACAPI_Attribute_SetUserData(&header, &data);
}

// The module data name of the text entry "modul": empty (the unnamed block)
// when it is missing; kWrongEntryType when it is no text.
GSErrCode ReadModuleName(GSHandle parameters, GS::UniString& name)
{
    const GSErrCode error = ReadText(parameters, {"modul"}, name, GS::UniString());
    // A "modul" entry of the wrong kind gets the same code that ReadData and ReadAttributeHeader
    // give for theirs.
    return error == APIERR_BADPARS ? kWrongEntryType : error;
}

GSErrCode GetModuleData(GSHandle parameters, GSPtr result)
{
    if (const GSErrCode error = PinAndCount(parameters); error != NoError)
        return error;
    GS::UniString name;
    if (const GSErrCode error = ReadModuleName(parameters, name); error != NoError)
        return error;
    // The info is fetched first so that newer data is turned away before its content is asked for.
    API_ModulData info;
    if (const GSErrCode error = ACAPI_ModulData_GetInfo(&info, name); error != NoError)
        return error;
    // Only the version is needed from the info. Its handle goes before the version test, so both
    // ways out are covered.
    GS::DisposeHandle(info.dataHdl);
    if (info.dataVersion > kDataVersion)
        return kNewerDataVersion;
    API_ModulData data;
    if (const GSErrCode error = ACAPI_ModulData_Get(&data, name); error != NoError) {
        // This way out does not reach AnswerStored, so a handle the host may have filled in is
        // disposed of here.
        GS::DisposeHandle(data.dataHdl);
        return error;
    }
    return AnswerStored(data.dataVersion, data.dataHdl, result);
}

GSErrCode SetModuleData(GSHandle parameters)
{
    if (const GSErrCode error = PinAndCount(parameters); error != NoError)
        return error;
    GS::UniString name;
    // A missing "modul" is no error: the text is then stored in the unnamed block.
    if (const GSErrCode error = ReadModuleName(parameters, name); error != NoError)
        return error;
    Host::CommandParameter entry;
    if (const GSErrCode error = LookUpEntry(parameters, {"data"}, entry); error != NoError)
        return error;
    std::string text;
    if (const GSErrCode error = ReadData(entry, text); error != NoError)
        return error;
    // Version, platform sign and handle only; unlike element and attribute data, this record is
    // given no flags.
    API_ModulData data{kDataVersion, kPlatformSign, nullptr};
    if (const GSErrCode error = NewDataHandle(text, data.dataHdl); error != NoError)
        return error;
    const OwnedHandle owned(data.dataHdl);
    return ACAPI_ModulData_Store(&data, name);
}

GSErrCode KeepInMemoryEntries(GSHandle parameters)
{
    // Pinned first, so an empty list leaves the add-on pinned.
    ACAPI_KeepInMemory(true);
    Int32 count = 0;
    if (const GSErrCode error = CountEntries(parameters, count); error != NoError)
        return error;
    // Positions count from 1. Entries take effect one by one and the last one wins: values 1 and
    // then 0 end with the add-on unpinned. A bad entry stops the loop, but those before it have
    // already been applied.
    for (Int32 position = 1; position <= count; ++position) {
        Host::CommandParameter entry;
        if (const GSErrCode error = LookUpEntryAt(parameters, position, entry); error != NoError)
            return error;
        // The null test has to come first, because the comparison makes a std::string from the
        // name.
        if (entry.name == nullptr || std::string(entry.name) != "keepInMemory")
            return kNotKeepInMemory;
        if (entry.kind != Host::IntegerEntry)
            return kWrongEntryType;
        ACAPI_KeepInMemory(entry.intValue != 0);
    }
    return NoError;
}

// Runs a handler's body so that no exception leaves it.
template <typename Body>
GSErrCode Serve(const char* handler, Body body)
{
    return Guarded(handler, Failure::HostCodeOrGeneral, body);
}

// A data command: pins the add-on and dispatches on its "operation".
GSErrCode DataCommand(const char* handler, GSHandle parameters, GSPtr result, const OperationHandlers& operations)
{
    return Serve(handler, [&]() {
        // Done before the dispatch, so a call whose operation is not recognised pins the add-on as
        // well.
        ACAPI_KeepInMemory(true);
        return DispatchOperation(parameters, result, operations);
    });
}

} // namespace

GSErrCode HandleAddonInfoCommand(GSHandle parameters, GSPtr, bool)
{
    return Serve("HandleAddonInfoCommand", [&]() {
        // A reference into the registry, so what is read below lasts beyond this call. A wrapper
        // is made even when the list brings no identity, and missing fields are not reported.
        AddonWrapper& wrapper = GetOrCreateAddonWrapper(parameters);
        ReadIdentityField(parameters, "addon_name", wrapper.name);
        ReadIdentityField(parameters, "server_url", wrapper.serverUrl);
        ReadIdentityField(parameters, "addon_brand", wrapper.brand);
        return NoError;
    });
}

GSErrCode HandleElementDataCommand(GSHandle parameters, GSPtr result, bool)
{
    return DataCommand("HandleElementDataCommand", parameters, result, {&GetElementData, &SetElementData});
}

GSErrCode HandleAttributeDataCommand(GSHandle parameters, GSPtr result, bool)
{
    return DataCommand("HandleAttributeDataCommand", parameters, result, {&GetAttributeData, &SetAttributeData});
}

GSErrCode HandleModuleDataCommand(GSHandle parameters, GSPtr result, bool)
{
    return DataCommand("HandleModuleDataCommand", parameters, result, {&GetModuleData, &SetModuleData});
}

GSErrCode HandleKeepInMemoryCommand(GSHandle parameters, GSPtr, bool)
{
    // Does not go through DataCommand, as this list has no "operation" entry and may hold nothing
    // but "keepInMemory" entries.
    return Serve("HandleKeepInMemoryCommand", [&]() { return KeepInMemoryEntries(parameters); });
}

GSErrCode HandlePingCommand(GSHandle, GSPtr, bool)
{
    return Serve("HandlePingCommand", []() {
        // Pinning is the whole effect; neither the parameters nor the result block are looked at.
        ACAPI_KeepInMemory(true);
        return NoError;
    });
}

GSErrCode ConnectEticsLibrary(GSHandle, GSPtr, bool)
{
    // Passes one folder and one library name, and the code from ConnectLibraries becomes the
    // command's answer.
    return Serve("ConnectEticsLibrary", []() { return ConnectLibraries({EticsFolder()}, {kEticsLibraryName}, false); });
}

} // namespace KorvexBase
