/*
 * Gives typed access to a command's parameter list on top of the host's lookup. The number and
 * text readers hand their entry type and a small conversion to one shared template, which settles
 * lookup errors, fallbacks and type mismatches. JSON is read as byte text first and then parsed,
 * while packed bytes go around the template because their entry may have any type.
 */
#include "Wire/EntryReaders.h"

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Formats/JsonUtils.h"
#include "Wire/PackedBytes.h"
#include "Wire/ResultCodes.h"

namespace KorvexBase {

namespace {

// Reads the entry of that name and type with `take`; a missing entry gives the
// fallback when there is one.
template <typename Value, typename Take>
GSErrCode ReadEntry(GSHandle list, const EntryKey& key, Int32 type, Value& value, const std::optional<Value>& fallback,
    Take take)
{
    Host::CommandParameter entry;
    if (const GSErrCode error = LookUpEntry(list, key, entry); error != NoError) {
        // The fallback answers every lookup error, whatever its code, and the error itself is then
        // lost to the caller.
        if (!fallback)
            return error;
        value = *fallback;
        return NoError;
    }
    // An entry that is present with the wrong type does not take the fallback, and the value stays
    // as it was.
    if (entry.kind != type)
        return APIERR_BADPARS;
    value = take(entry);
    return NoError;
}

const char* TextOf(const Host::CommandParameter& entry)
{
    // A text entry can carry a null pointer; reading it as an empty text keeps null away from the
    // string constructors.
    return entry.text != nullptr ? entry.text : "";
}

} // namespace

GSErrCode CountEntries(GSHandle list, Int32& count)
{
    // Set before the call, so the count is 0 if the host fails without writing it.
    count = 0;
    return ACAPI_Goodies(APIAny_GetMDCLParameterNumID, list, &count, nullptr);
}

GSErrCode LookUpEntry(GSHandle list, const EntryKey& key, Host::CommandParameter& entry)
{
    const std::string name = EntryName(key);
    entry = Host::CommandParameter{};
    entry.name = name.c_str();
    const GSErrCode error = ACAPI_Goodies(APIAny_GetMDCLParameterID, list, &entry, nullptr);
    entry.name = nullptr; // the formatted name goes with this call
    return error;
}

GSErrCode LookUpEntryAt(GSHandle list, Int32 position, Host::CommandParameter& entry)
{
    entry = Host::CommandParameter{};
    entry.index = position;
    return ACAPI_Goodies(APIAny_GetMDCLParameterID, list, &entry, nullptr);
}

GSErrCode ReadInteger(GSHandle list, const EntryKey& key, Int32& value, std::optional<Int32> fallback)
{
    return ReadEntry(list, key, Host::IntegerEntry, value, fallback,
        [](const Host::CommandParameter& entry) { return entry.intValue; });
}

GSErrCode ReadDouble(GSHandle list, const EntryKey& key, double& value, std::optional<double> fallback)
{
    return ReadEntry(list, key, Host::DoubleEntry, value, fallback,
        [](const Host::CommandParameter& entry) { return entry.doubleValue; });
}

GSErrCode ReadText(GSHandle list, const EntryKey& key, GS::UniString& value, std::optional<GS::UniString> fallback)
{
    return ReadEntry(list, key, Host::TextEntry, value, fallback,
        [](const Host::CommandParameter& entry) { return GS::UniString::FromUtf8(TextOf(entry)); });
}

GSErrCode ReadByteText(GSHandle list, const EntryKey& key, std::string& value, std::optional<std::string> fallback)
{
    return ReadEntry(list, key, Host::TextEntry, value, fallback,
        [](const Host::CommandParameter& entry) { return std::string(TextOf(entry)); });
}

GSErrCode ReadJson(GSHandle list, const EntryKey& key, Json::Value& value)
{
    std::string text;
    // No fallback is passed on, so a missing entry gives the host's error and one that is no text
    // gives APIERR_BADPARS, both before any parsing.
    if (const GSErrCode error = ReadByteText(list, key, text); error != NoError)
        return error;
    std::string errors;
    return JsonUtils::Parse(text, value, errors) ? NoError : kInvalidJson;
}

GSErrCode ReadPacked(GSHandle list, const EntryKey& key, void* bytes, std::size_t count)
{
    Host::CommandParameter entry;
    if (const GSErrCode error = LookUpEntry(list, key, entry); error != NoError)
        return error;
    // An entry that is no text supplies no bits: the caller's bytes keep what they held and the
    // answer is 0, so the caller should set them beforehand.
    return UnpackBytes(entry.kind == Host::TextEntry ? TextOf(entry) : "", bytes, count);
}

} // namespace KorvexBase
