/*
 * Turns catalogue JSON into a new or changed host attribute and stores its user data through the
 * base add-on. SetAttribute runs the sequence: it reads the stored user data, refuses what may not
 * be replaced, writes the record, and stores the user data last. The order matters, because
 * refusals have to come before the host is changed and a new attribute has no index until its
 * record is created. Values are laid over what the host and the base add-on already hold, and the
 * Take helpers leave a field alone when its JSON member is absent or of the wrong type. Should
 * storing the user data fail, the record written before it stays changed.
 */
#include "Attributes/AttributeWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include <json/value.h>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Attributes/AttributeFlagTables.h"
#include "Attributes/AttributeHeader.h"
#include "BaseClient/ModuleCommandCall.h"
#include "CatalogueAttributes/AttributeUserData.h"
#include "CatalogueAttributes/HostDefinitions.h"
#include "GS/UniString.h"
#include "HostUtils/FieldText.h"
#include "UserData/KorvexUserData.h"

namespace AttributeWriter {

namespace {

// The member under either of its names, null when neither is there.
const Json::Value& Member(const Json::Value& object, const char* name, const char* otherName)
{
    // Static because a reference to it is returned; being null, it makes the Take helpers leave
    // their field as it is.
    static const Json::Value none;
    if (object.isMember(name))
        return object[name];
    return object.isMember(otherName) ? object[otherName] : none;
}

// A number into the field; an integer field takes it truncated and held to its range.
template <typename T>
void TakeNumber(const Json::Value& value, T& field)
{
    if (!value.isNumeric())
        return;
    // Held to the range before the cast, since converting an out-of-range double to an integer is
    // undefined. For an unsigned 16-bit field 70000 becomes 65535, -3 becomes 0 and 2.9 becomes 2.
    const double number = value.asDouble();
    if constexpr (std::is_integral_v<T>)
        field = static_cast<T>(std::clamp(number, static_cast<double>(std::numeric_limits<T>::min()),
            static_cast<double>(std::numeric_limits<T>::max())));
    else
        field = static_cast<T>(number);
}

// Takes JSON booleans alone: a 0 or 1 sent as a number changes nothing.
void TakeBool(const Json::Value& value, bool& field)
{
    if (value.isBool())
        field = value.asBool();
}

// The field is null when the record has no string attached, and the text is then dropped. An empty
// text is a value like any other and clears the field.
void TakeText(const Json::Value& value, GS::UniString* field)
{
    if (value.isString() && field != nullptr)
        *field = GS::UniString::FromUtf8(value.asString());
}

void ApplyHeader(const Json::Value& header, Host::AttributeHeader& record)
{
    if (!header.isObject())
        return;
    if (header["name"].isString()) {
        // Cleared in full first, so no tail of a longer earlier name remains behind the new one.
        std::memset(record.name, 0, sizeof record.name);
        CopyToField(GS::UniString::FromUtf8(header["name"].asString()), record.name, sizeof record.name);
    }
    TakeNumber(header["flags"], record.flags);
}

void ApplyLayerDetails(API_Attribute& record, const Json::Value& details)
{
    TakeNumber(Member(details, "connectionClass", "connection_class"), record.layer.connectionClass);
    // Runs after ApplyHeader, so the flag members named in the details are applied on top of a
    // "flags" number from the header.
    record.header.flags = AttributeFlags::ApplyFlagMembers(AttributeFlags::Layer(), details, record.header.flags);
}

GSErrCode ApplyDetails(API_Attribute& record, const Json::Value& given)
{
    // Lookup by member name is valid in jsoncpp on objects and null but not on arrays, strings or
    // numbers, so anything that is not an object is replaced by an empty one.
    const Json::Value details = given.isObject() ? given : Json::Value(Json::objectValue);
    if (record.header.type == Host::LayerAttribute)
        ApplyLayerDetails(record, details);
    else if (record.header.type == Host::BuildingMaterialAttribute)
        ApplyBuildingMaterialDetails(record, details);
    else
        return DetailsNotSupported;
    return NoError;
}

// The stored user data of an existing attribute, and what it allows.
struct StoredUserData {
    GSErrCode error = NoError;
    bool exists = false;
    // Kept by the base add-on in a newer version: neither replaced nor removed.
    bool newer = false;
};

// Sorts the answer of the read into four cases: data is there, data is there in a newer version,
// there is none (all members keep their defaults), or the read failed. A bad index counts as none,
// not as a failure.
StoredUserData ReadStoredUserData(const Host::AttributeHeader& header, KorvexUserData& document)
{
    StoredUserData stored;
    const GSErrCode read = GetAttributeUserData(header, document);
    if (read == NoError)
        stored.exists = true;
    else if (read == ModuleCommandCall::NewerVersionAnswer)
        stored.newer = true;
    else if (read != APIERR_NOUSERDATA && read != APIERR_BADINDEX)
        stored.error = read;
    return stored;
}

// Gets the attribute and its extended definition (which not every kind has).
GSErrCode ReadExisting(API_Attribute& record, API_AttributeDefExt& definition)
{
    if (const GSErrCode error = ACAPI_Attribute_Get(&record); error != NoError)
        return error;
    const GSErrCode error = ACAPI_Attribute_GetDefExt(record.header.type, record.header.index, &definition);
    // APIERR_BADID is taken as the answer for a kind without an extended definition and is no
    // failure.
    return error == APIERR_BADID ? NoError : error;
}

GSErrCode WriteRecord(API_Attribute& record, API_AttributeDefExt& definition, Int16& index)
{
    // Index 0 asks for a new attribute. Its index is handed back through the reference, which
    // SetAttribute needs as the key of the user data; if the creation fails, it stays 0.
    if (index != 0)
        return ACAPI_Attribute_ModifyExt(&record, &definition);
    const GSErrCode error = ACAPI_Attribute_CreateExt(&record, &definition);
    if (error == NoError)
        index = record.header.index;
    return error;
}

// Steps 4 to 8 of a set: the header and details into the host.
GSErrCode WriteAttribute(API_Attribute& record, Int16& index, const Json::Value& data)
{
    ScopedDefinitionExt definition;
    const GSErrCode readError = index != 0 ? ReadExisting(record, definition) : NoError;
    record.header.index = index;
    // The existing record has been read by now, so the changes land on the host's values and
    // members not named survive the write.
    ApplyHeader(data["header"], record.header);
    if (data.isMember("details")) {
        if (const GSErrCode error = ApplyDetails(record, data["details"]); error != NoError)
            return error;
    } else if (readError != NoError) {
        return readError;
    }
    return WriteRecord(record, definition, index);
}

} // namespace

bool ParseAttributeIndex(const std::string& id, Int16& index)
{
    // Five digits at most keep std::stol in range; "99999" passes here and is refused below.
    // "00012" is 12, while "000012" is refused for its length.
    if (id.empty() || id.size() > 5 || id.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::stol(id);
    // 0 must not get through, as SetAttribute would take it as a request to create an attribute.
    // `index` is left untouched on refusal.
    if (value < 1 || value > AttributeHeaders::LastIndex)
        return false;
    index = static_cast<Int16>(value);
    return true;
}

void ApplyBuildingMaterialDetails(API_Attribute& record, const Json::Value& details)
{
    Host::BuildingMaterialData& material = record.buildingMaterial;
    TakeNumber(details["connection_priority"], material.connectionPriority);
    // The host's switch has the opposite sense. Starting from its current value inverted means
    // that an absent member is written back unchanged.
    bool participates = !material.noCollisionDetection;
    TakeBool(details["participate_in_collision"], participates);
    material.noCollisionDetection = !participates;
    TakeBool(details["show_uncut_lines"], material.showUncutLines);
    TakeText(details["manufacturer"], material.manufacturer);
    TakeText(details["description"], material.description);
    const Json::Value& physical = details["physical_properties"];
    if (!physical.isObject())
        return;
    // Where both spellings are present, the first one named here wins.
    TakeNumber(Member(physical, "density", "Density"), material.density);
    TakeNumber(Member(physical, "embodied_carbon", "EmbodiedCarbon"), material.embodiedCarbon);
    TakeNumber(Member(physical, "embodied_energy", "EmbodiedEnergy"), material.embodiedEnergy);
    TakeNumber(Member(physical, "heat_capacity", "HeatCapacity"), material.heatCapacity);
    TakeNumber(Member(physical, "thermal_conductivity", "ThermalConductivity"), material.thermalConductivity);
}

GSErrCode SetAttribute(Int32 hostType, Int16& index, const Json::Value& data)
{
    if (!data.isObject())
        return APIERR_BADPARS;
    API_Attribute record;
    // The record holds pointers to these strings, so they must live until the last host call that
    // uses the record.
    GS::UniString identifier;
    GS::UniString manufacturer;
    GS::UniString description;
    record.header.type = hostType;
    record.header.index = index;
    if (hostType == Host::BuildingMaterialAttribute) {
        record.buildingMaterial.identifier = &identifier;
        record.buildingMaterial.manufacturer = &manufacturer;
        record.buildingMaterial.description = &description;
    }
    KorvexUserData document;
    StoredUserData stored;
    // A new attribute has nothing stored, so it starts from an untouched document and the defaults
    // of `stored`.
    if (index != 0)
        stored = ReadStoredUserData(record.header, document);
    if (stored.error != NoError)
        return stored.error;
    const bool bringsUserData = data.isMember("user_data");
    // Refused before the record is written, so the attribute is not left half changed. Without
    // "user_data" the header and details can still be changed.
    if (stored.newer && bringsUserData)
        return ModuleCommandCall::NewerVersionAnswer;
    // Applied to the stored document, as for elements: what the JSON does not name stays.
    if (bringsUserData)
        document.SetFromJson(data["user_data"]);
    // When neither member is given the host's record is not written at all.
    if (data.isMember("details") || data.isMember("header"))
        if (const GSErrCode error = WriteAttribute(record, index, data); error != NoError)
            return error;
    // Nothing is stored over a newer version, nor is a default document stored where none was. One
    // that existed is written back even if it has become default, so old values do not survive.
    if (stored.newer || (!stored.exists && document.IsDefault()))
        return NoError;
    Host::AttributeHeader key;
    key.type = hostType;
    // After a creation this is the index the host has just assigned, not the 0 passed in.
    key.index = index;
    return SetAttributeUserData(key, document);
}

} // namespace AttributeWriter
