/*
 * Converts the data blocks that add-ons store, and the module ids that own them, to JSON and back.
 * UserDataToJson writes one array item per owner, made by StoredToJson with the owner added, and
 * UserDataFromJson reads such items into a map again. Bytes go out as text where they are valid
 * UTF-8 and as hexadecimal digits otherwise.
 */
#include "Project/StoredDataJson.h"

#include <charconv>

#include <utf8.h>

#include "Project/JsonReading.h"

namespace HostProject {

namespace {

std::string ToHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The byte must be unsigned: a negative char would give a negative index into the digits. 0xAF
    // gives "af".
    for (const unsigned char byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
    }
    return hex;
}

std::string FromHex(const std::string& hex)
{
    if (hex.size() % 2 != 0)
        throw FieldError("odd number of hexadecimal digits");
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const std::from_chars_result read = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // Reading stops at the first character that is no digit without an error, so the end is
        // checked too: "1g" would otherwise pass as 1.
        if (read.ec != std::errc() || read.ptr != hex.data() + i + 2)
            throw FieldError("not hexadecimal");
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

} // namespace

Json::Value OwnerToJson(const Host::ModuleId& owner)
{
    Json::Value json(Json::arrayValue);
    json.append(owner.developerId);
    json.append(owner.localId);
    return json;
}

Host::ModuleId OwnerFromJson(const Json::Value& json)
{
    // Size and type are tested before any element is converted; negative ids are refused.
    if (!json.isArray() || json.size() != 2 || !json[0].isUInt() || !json[1].isUInt())
        throw FieldError("not a module id [developer id, local id]");
    return Host::ModuleId{json[0].asUInt(), json[1].asUInt()};
}

Json::Value StoredToJson(const StoredData& data)
{
    Json::Value json(Json::objectValue);
    json["version"] = data.version;
    json["platformSign"] = data.platformSign;
    json["flags"] = data.flags;
    // Data without bytes gets neither member, while empty bytes give an empty text, so the two
    // stay distinct.
    if (data.bytes && utf8::is_valid(data.bytes->begin(), data.bytes->end()))
        json["text"] = *data.bytes;
    else if (data.bytes)
        json["hex"] = ToHex(*data.bytes);
    return json;
}

StoredData StoredFromJson(const Json::Value& json)
{
    StoredData data;
    Member(json, "version", [&](const Json::Value& v) { FromJson(v, data.version); });
    Member(json, "platformSign", [&](const Json::Value& v) { FromJson(v, data.platformSign); });
    // Flags are read as unsigned because a set top bit, 2147483648, is beyond what the Int32
    // reader takes.
    Member(json, "flags", [&](const Json::Value& v) {
        if (!v.isUInt())
            throw FieldError("not a whole number in range");
        data.flags = v.asUInt();
    });
    Member(json, "text", [&](const Json::Value& v) { data.bytes = Text(v); });
    Member(json, "hex", [&](const Json::Value& v) { data.bytes = FromHex(Text(v)); });
    return data;
}

Json::Value UserDataToJson(const std::map<Host::ModuleId, StoredData>& userData)
{
    Json::Value json(Json::arrayValue);
    for (const auto& [owner, data] : userData) {
        Json::Value item = StoredToJson(data);
        item["owner"] = OwnerToJson(owner);
        json.append(item);
    }
    return json;
}

std::map<Host::ModuleId, StoredData> UserDataFromJson(const Json::Value& json)
{
    std::map<Host::ModuleId, StoredData> userData;
    Items(json, [&](const Json::Value& item, Json::ArrayIndex) {
        OnlyMembers(item, {"owner", "version", "platformSign", "flags", "text", "hex"});
        // An item without an owner gives null here, which OwnerFromJson refuses. When an owner
        // occurs twice, the later item replaces the earlier one.
        userData[OwnerFromJson(item["owner"])] = StoredFromJson(item);
    });
    return userData;
}

} // namespace HostProject
