/*
 * Reads and writes single-valued properties as child elements of a container, the element's text
 * being the value. Getters search the container and fall back to the caller's default; setters go
 * through UniqueProperty, which checks the name, calls the virtual InitUnique and then finds or
 * appends the element. In this class the container is the viewed element itself, but a derived
 * class can point m_unique elsewhere and leave it null until InitUnique runs. SetFromJson chooses
 * the setter by the type of the JSON value.
 */
#include "UserData/KorvexXMLUniqueProperties.h"

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Formats/KXXMLUtils.h"
#include "UserData/UserDataXml.h"

// For a node that is not an element m_unique becomes null: reading then finds no properties, while
// GetRootNode throws.
KorvexXMLUniqueProperties::KorvexXMLUniqueProperties(TiXmlNode& element)
    : m_root(&element), m_unique(element.ToElement())
{
}

TiXmlElement& KorvexXMLUniqueProperties::GetRootNode()
{
    TiXmlElement* element = m_root->ToElement();
    if (element == nullptr)
        throw KXError("Property view made over a node that is not an element");
    return *element;
}

const TiXmlElement* KorvexXMLUniqueProperties::GetFirstUniqueProperty() const
{
    return m_unique != nullptr ? m_unique->FirstChildElement() : nullptr;
}

// Getters, presence tests and removal all search through here, so they agree on the first element
// of a name when there are several.
const TiXmlElement* KorvexXMLUniqueProperties::FindUniqueProperty(const char* name) const
{
    return KXXMLUtils::FirstChildElement(m_unique, name);
}

std::string KorvexXMLUniqueProperties::GetUniquePropertyValue(const char* name, const std::string& defaultValue) const
{
    // The search result is handed on even when it is null; the default then stands in for the
    // missing property.
    return KXXMLUtils::GetElementTextValue(FindUniqueProperty(name), defaultValue);
}

std::wstring KorvexXMLUniqueProperties::GetUniquePropertyValue(const char* name, const std::wstring& defaultValue) const
{
    return KXXMLUtils::GetElementValue(FindUniqueProperty(name), defaultValue);
}

int KorvexXMLUniqueProperties::GetUniquePropertyValue(const char* name, int defaultValue) const
{
    return KXXMLUtils::GetElementIntValue(FindUniqueProperty(name), defaultValue);
}

double KorvexXMLUniqueProperties::GetUniquePropertyValue(const char* name, double defaultValue) const
{
    return KXXMLUtils::GetElementDoubleValue(FindUniqueProperty(name), defaultValue);
}

long long KorvexXMLUniqueProperties::GetUniquePropertyValue(const char* name, long long defaultValue) const
{
    return KXXMLUtils::GetElementLongValue(FindUniqueProperty(name), defaultValue);
}

// Asks for the element, not for its content: an empty property counts as present. This tells a
// stored 0 from a missing value, which a getter with default 0 cannot.
bool KorvexXMLUniqueProperties::HasUniquePropertyValue(const char* name) const
{
    return FindUniqueProperty(name) != nullptr;
}

namespace {

// HasUniquePropertyValue with an out-pointer: the value read with a zero default.
template <typename Value>
bool ReadInto(const KorvexXMLUniqueProperties& view, const char* name, Value* value)
{
    // The target is overwritten even when the property is missing: an int holding 7 becomes 0 and
    // the result is false. Value{} also selects the getter overload of the matching type.
    if (value != nullptr)
        *value = view.GetUniquePropertyValue(name, Value{});
    return view.HasUniquePropertyValue(name);
}

// The text name as the name checks take it.
std::string NameText(const char* name)
{
    // Making a std::string from a null pointer is undefined, so null is checked as the empty text.
    return name != nullptr ? std::string(name) : std::string();
}

// The name after the name check of the whole text: a JSON key may hold a zero
// byte, which would cut the name short.
const char* CheckedName(const std::string& name)
{
    UserDataXml::RequireReadableName(name);
    // Points into the caller's string, which must outlive the use of the result.
    return name.c_str();
}

} // namespace

bool KorvexXMLUniqueProperties::HasUniquePropertyValue(const char* name, int* value) const
{
    return ReadInto(*this, name, value);
}

bool KorvexXMLUniqueProperties::HasUniquePropertyValue(const char* name, double* value) const
{
    return ReadInto(*this, name, value);
}

bool KorvexXMLUniqueProperties::HasUniquePropertyValue(const char* name, std::string* value) const
{
    return ReadInto(*this, name, value);
}

bool KorvexXMLUniqueProperties::HasUniquePropertyValue(const char* name, std::wstring* value) const
{
    return ReadInto(*this, name, value);
}

bool KorvexXMLUniqueProperties::HasUniquePropertyValue(const char* name, long long* value) const
{
    return ReadInto(*this, name, value);
}

// The order matters: the name is checked first, so a refused one creates neither container nor
// property, and InitUnique comes before the search because m_unique may still be null.
TiXmlElement& KorvexXMLUniqueProperties::UniqueProperty(const char* name, bool& created)
{
    UserDataXml::RequireReadableName(NameText(name));
    InitUnique();
    created = false;
    if (TiXmlElement* property = KXXMLUtils::FirstChildElement(m_unique, name))
        return *property;
    created = true;
    return *KXXMLUtils::NewChildElementByName(*m_unique, name);
}

bool KorvexXMLUniqueProperties::SetUniquePropertyValue(const char* name, const std::string& value, bool cdata)
{
    bool created = false;
    TiXmlElement& property = UniqueProperty(name, created);
    // Reports whether the document changed; created covers a new element whose text did not need
    // changing. The write stands on the left of || so that it is carried out for new properties
    // too; the other way round it would be skipped for them. The overloads below follow the same
    // pattern.
    return KXXMLUtils::SetElementTextValue(&property, value, cdata) || created;
}

bool KorvexXMLUniqueProperties::SetUniquePropertyValue(const char* name, const std::wstring& value)
{
    bool created = false;
    TiXmlElement& property = UniqueProperty(name, created);
    return KXXMLUtils::SetElementTextValue(&property, value) || created;
}

bool KorvexXMLUniqueProperties::SetUniquePropertyValue(const char* name, int value)
{
    bool created = false;
    TiXmlElement& property = UniqueProperty(name, created);
    return KXXMLUtils::SetElementIntValue(&property, value) || created;
}

bool KorvexXMLUniqueProperties::SetUniquePropertyValue(const char* name, double value)
{
    bool created = false;
    TiXmlElement& property = UniqueProperty(name, created);
    return KXXMLUtils::SetElementDoubleValue(&property, value) || created;
}

bool KorvexXMLUniqueProperties::SetUniquePropertyValue(const char* name, long long value)
{
    bool created = false;
    TiXmlElement& property = UniqueProperty(name, created);
    return KXXMLUtils::SetElementLongValue(&property, value) || created;
}

bool KorvexXMLUniqueProperties::SetUniquePropertyAttribute(const char* name, const std::string& attribute,
    const std::string& value)
{
    // Checked before UniqueProperty, so a refused attribute name does not leave a new, empty
    // property behind.
    UserDataXml::RequireReadableName(attribute);
    bool created = false;
    // Creates the property without text when it is missing.
    UniqueProperty(name, created).SetAttribute(attribute, value);
    return true;
}

bool KorvexXMLUniqueProperties::ClearUniqueProperty(const char* name)
{
    const TiXmlElement* property = FindUniqueProperty(name);
    // Finding a property implies that m_unique is not null. RemoveChild deletes the element, so
    // pointers to it become invalid.
    return property != nullptr && m_unique->RemoveChild(const_cast<TiXmlElement*>(property));
}

void KorvexXMLUniqueProperties::Clear()
{
    // Empties the whole viewed element, not just m_unique. Here m_unique is that element and stays
    // valid; a derived class whose container is a child must reset its pointer afterwards.
    m_root->Clear();
}

bool KorvexXMLUniqueProperties::IsEmpty() const
{
    return GetFirstUniqueProperty() == nullptr;
}

void KorvexXMLUniqueProperties::ToJson(Json::Value& out) const
{
    // Each value becomes a string, a stored 5 being written as "5". Of several elements with one
    // name the last wins here, while the getters return the first.
    for (const TiXmlElement* property = GetFirstUniqueProperty(); property != nullptr;
         property = property->NextSiblingElement())
        out[property->ValueStr()] = KXXMLUtils::GetElementTextValue(property, "");
}

void KorvexXMLUniqueProperties::SetFromJson(const Json::Value& in)
{
    if (!in.isObject())
        return;
    for (auto member = in.begin(); member != in.end(); ++member) {
        const std::string name = member.name();
        const Json::Value& value = *member;
        // Two forms are taken: "Width": 200 gives just the value, "Width": {"value": 200, "unit":
        // "mm"} also sets the attribute unit.
        if (!value.isObject()) {
            SetPropertyJsonValue(name, value);
            continue;
        }
        // An object without "value" is skipped as a whole, its attributes included.
        if (!value.isMember("value"))
            continue;
        // The value goes first, because null removes the property. Attributes beside a null value
        // then create it anew, carrying just them and no text.
        SetPropertyJsonValue(name, value["value"]);
        for (auto attribute = value.begin(); attribute != value.end(); ++attribute)
            if (attribute.name() != "value")
                SetUniquePropertyAttribute(CheckedName(name), attribute.name(), attribute->asString());
    }
}

// The plain layout has no separate container, so there is nothing to create.
void KorvexXMLUniqueProperties::InitUnique()
{
    m_unique = m_root->ToElement();
}

void KorvexXMLUniqueProperties::SetPropertyJsonValue(const std::string& name, const Json::Value& value)
{
    // A member with an empty name is passed over silently, before the name check could see it.
    if (name.empty())
        return;
    // Null removes the property. Integers are tested before numbers in general, since they are
    // numeric too and would otherwise be stored as double: 3 goes through the long long setter,
    // 2.5 and integers beyond 64-bit signed range through the double one. An array matches no
    // branch and changes nothing.
    if (value.isNull())
        ClearUniqueProperty(name.c_str());
    else if (value.isString())
        SetUniquePropertyValue(CheckedName(name), value.asString(), false);
    else if (value.isInt64())
        SetUniquePropertyValue(CheckedName(name), static_cast<long long>(value.asInt64()));
    else if (value.isNumeric())
        SetUniquePropertyValue(CheckedName(name), value.asDouble());
}
