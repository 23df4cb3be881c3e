/*
 * Maps the "Pset" children of one block to and from JSON, and fills the block from XML text.
 * Lookups by Guid or name share PsetBy, which appends a set when none matches, so a lookup can
 * change the document. SetFromJson finds its sets the same way and has SetPropertyFromJson fill
 * their properties, under the Guid keys that ToJson writes. The block belongs to the caller's
 * document, which must outlive the view.
 */
#include "UserData/KorvexXMLPropertySets.h"

#include <cstring>

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "UserData/UserDataXml.h"

namespace {

constexpr char kPset[] = "Pset";
constexpr char kProperty[] = "Property";
constexpr char kGuid[] = "Guid";
constexpr char kNameAttribute[] = "Name";
constexpr char kPropertiesMember[] = "properties";
constexpr char kValueMember[] = "Value";

// A missing attribute equals the empty text, so asking for an empty Guid finds a set without one
// instead of appending another.
bool AttributeEquals(const TiXmlElement& element, const char* attribute, const std::string& value)
{
    const std::string* text = element.Attribute(std::string(attribute));
    return text != nullptr ? *text == value : value.empty();
}

// Every attribute of the element as a JSON string member of out.
void WriteAttributes(const TiXmlElement& element, Json::Value& out)
{
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        out[attribute->NameTStr()] = attribute->ValueStr();
}

// Gives an empty key for an element without Guid, in line with AttributeEquals.
std::string GuidOf(const TiXmlElement& element)
{
    const std::string* guid = element.Attribute(std::string(kGuid));
    return guid != nullptr ? *guid : std::string();
}

// Names from JSON can hold any characters, so the name is checked before the attribute is written.
void SetCheckedAttribute(TiXmlElement& element, const std::string& name, const std::string& value)
{
    UserDataXml::RequireReadableName(name);
    element.SetAttribute(name, value);
}

} // namespace

KorvexXMLPropertySets::KorvexXMLPropertySets(TiXmlNode& psetsElement) : m_psets(psetsElement.ToElement())
{
    // Tested once here, so the other methods can use m_psets without a null check.
    if (m_psets == nullptr)
        throw KXError("Property sets view made over a node that is not an element");
}

TiXmlElement* KorvexXMLPropertySets::GetFirstPset()
{
    return KXXMLUtils::FirstChildElement(m_psets, kPset);
}

// Only the given attribute is compared. If the one set has Guid "g1" and no name, asking for the
// name "Walls" appends a second set that has a Name but no Guid.
TiXmlElement& KorvexXMLPropertySets::PsetBy(const char* attribute, const std::string& value)
{
    for (TiXmlElement* set = GetFirstPset(); set != nullptr; set = KXXMLUtils::NextSiblingElement(set, kPset))
        if (AttributeEquals(*set, attribute, value))
            return *set;
    TiXmlElement& set = *KXXMLUtils::NewChildElementByName(*m_psets, kPset);
    set.SetAttribute(attribute, value);
    return set;
}

TiXmlElement& KorvexXMLPropertySets::GetPsetByGuid(const std::string& guid)
{
    return PsetBy(kGuid, guid);
}

TiXmlElement& KorvexXMLPropertySets::GetPsetByName(const std::string& name)
{
    return PsetBy(kNameAttribute, name);
}

TiXmlElement& KorvexXMLPropertySets::GetPsetByName(const std::wstring& name)
{
    return PsetBy(kNameAttribute, KXXMLUtils::WcharToUtf8(name));
}

// Deletes the sets, so pointers and references handed out earlier become invalid.
void KorvexXMLPropertySets::Clear()
{
    m_psets->Clear();
}

void KorvexXMLPropertySets::SetFromSerializedData(const std::string& text)
{
    // Comes before the test for empty text, which makes an empty text a plain way of removing the
    // sets.
    Clear();
    if (text.empty())
        return;
    // The text is parsed into a detached element. Its nesting allowance depends on where the block
    // sits, because a text within the limit by itself could exceed it once placed under the block.
    TiXmlElement parsed(kPset);
    KXTinyXml::ParseElement(parsed, text, TIXML_ENCODING_UTF8, UserDataXml::NestingAllowedAt(*m_psets));
    KXXMLUtils::MergeNodeTrees(*m_psets, parsed);
}

void KorvexXMLPropertySets::ToJson(Json::Value& out) const
{
    for (const TiXmlElement* set = KXXMLUtils::FirstChildElement(m_psets, kPset); set != nullptr;
         set = KXXMLUtils::NextSiblingElement(set, kPset)) {
        // A set without child elements is left out entirely, its attributes included.
        if (set->FirstChildElement() == nullptr)
            continue;
        // A reference into out: a second set with the same Guid continues in the same member,
        // which is how the two merge.
        Json::Value& setJson = out[GuidOf(*set)];
        WriteAttributes(*set, setJson);
        // An attribute named like the member must not stop the properties.
        Json::Value& properties = setJson[kPropertiesMember];
        if (!properties.isObject())
            properties = Json::Value(Json::objectValue);
        for (const TiXmlElement* property = set->FirstChildElement(); property != nullptr;
             property = property->NextSiblingElement()) {
            Json::Value& propertyJson = properties[GuidOf(*property)];
            WriteAttributes(*property, propertyJson);
            // Written after the attributes, so the text wins over an attribute that is itself
            // named "Value".
            propertyJson[kValueMember] = KXXMLUtils::GetElementTextValue(property, "");
        }
    }
}

void KorvexXMLPropertySets::SetFromJson(const Json::Value& in)
{
    if (!in.isObject())
        return;
    for (auto member = in.begin(); member != in.end(); ++member) {
        const Json::Value& setJson = *member;
        // Tested before the lookup, so a member without "properties" does not create an empty set.
        if (!setJson.isObject() || !setJson.isMember(kPropertiesMember))
            continue;
        TiXmlElement& set = GetPsetByGuid(member.name());
        // asString also takes numbers and booleans, and turns null into an empty text: at this
        // level null does not remove an attribute. A "Guid" member overwrites the Guid the set was
        // found by.
        for (auto attribute = setJson.begin(); attribute != setJson.end(); ++attribute)
            if (attribute.name() != kPropertiesMember)
                SetCheckedAttribute(set, attribute.name(), attribute->asString());
        const Json::Value& properties = setJson[kPropertiesMember];
        // The set and its attributes have been taken by now; only the properties are skipped.
        if (!properties.isObject())
            continue;
        for (auto property = properties.begin(); property != properties.end(); ++property)
            SetPropertyFromJson(set, property.name(), *property);
    }
}

void KorvexXMLPropertySets::SetPropertyFromJson(TiXmlElement& set, const std::string& key, const Json::Value& value)
{
    // Searches the child elements of any name, not just "Property", as ToJson exports them all.
    TiXmlElement* property = set.FirstChildElement();
    while (property != nullptr && !AttributeEquals(*property, kGuid, key))
        property = property->NextSiblingElement();
    if (property == nullptr)
        property = KXXMLUtils::NewChildElementByName(set, kProperty);
    // The short form: a plain string becomes the text and the attributes stay. asCString throws
    // for numbers, booleans and null.
    if (!value.isObject()) {
        KXXMLUtils::SetElementText(property, value.asCString(), false);
        return;
    }
    // For {"Name":"Width","Value":"200","Unit":null} the attribute Name is set, the text becomes
    // "200" and the attribute Unit is removed. Attributes that are not mentioned stay. "Value" is
    // tested before null, so a null there throws rather than removing anything.
    for (auto member = value.begin(); member != value.end(); ++member) {
        const std::string name = member.name();
        if (name == kValueMember)
            KXXMLUtils::SetElementText(property, member->asCString(), false);
        else if (member->isNull())
            property->RemoveAttribute(name);
        else
            SetCheckedAttribute(*property, name, member->asCString());
    }
}
