/*
 * Extends the unique-property view with multi-valued properties by holding a pointer to the
 * "Multiple" child beside the inherited one, which here leads to "Unique". Writing goes through
 * InitUnique or InitMultiple, which create the container on demand; for reading, a null container
 * means no values. The values of one name are sibling elements, addressed by name and position.
 */
#include "UserData/KorvexXMLProperties.h"

#include <json/value.h>

#include "Formats/KXXMLUtils.h"
#include "UserData/UserDataNames.h"
#include "UserData/UserDataXml.h"

using namespace UserDataNames;

KorvexXMLProperties::KorvexXMLProperties(TiXmlNode& element)
    : KorvexXMLUniqueProperties(element),
      m_multiple(KXXMLUtils::FirstChildElement(&element, kMultiple))
{
    // The base constructor has set m_unique to the element itself. It is redirected to the
    // "Unique" child, or to null when that does not exist yet.
    m_unique = KXXMLUtils::FirstChildElement(&element, kUnique);
}

// Called by the base class before it writes a unique property; without this override the property
// would land directly under the viewed element.
void KorvexXMLProperties::InitUnique()
{
    if (m_unique == nullptr)
        m_unique = &UserDataXml::FindOrCreateChild(*m_root, kUnique);
}

void KorvexXMLProperties::InitMultiple()
{
    if (m_multiple == nullptr)
        m_multiple = &UserDataXml::FindOrCreateChild(*m_root, kMultiple);
}

TiXmlElement& KorvexXMLProperties::NewValue(const char* name)
{
    // Checked before InitMultiple, so a refused name leaves no empty "Multiple" behind.
    UserDataXml::RequireReadableName(name != nullptr ? name : "");
    InitMultiple();
    return *KXXMLUtils::NewChildElementByName(*m_multiple, name);
}

void KorvexXMLProperties::AddPropertyValue(const char* name, const std::wstring& value)
{
    KXXMLUtils::SetElementTextValue(&NewValue(name), value);
}

void KorvexXMLProperties::AddPropertyValue(const char* name, int value)
{
    KXXMLUtils::SetElementIntValue(&NewValue(name), value);
}

void KorvexXMLProperties::AddPropertyValue(const char* name, long long value)
{
    KXXMLUtils::SetElementLongValue(&NewValue(name), value);
}

int KorvexXMLProperties::GetPropertiesCount(const char* name) const
{
    return KXXMLUtils::CountChildElementsByName(m_multiple, name);
}

// A negative index counts as a missing value. The getters pass the null on together with their
// default, and RemovePropertyValue does nothing on it.
const TiXmlElement* KorvexXMLProperties::ValueAt(const char* name, int index) const
{
    return index >= 0 ? KXXMLUtils::FindChildElementByName(m_multiple, name, index) : nullptr;
}

int KorvexXMLProperties::GetPropertyIntValue(const char* name, int index) const
{
    return KXXMLUtils::GetElementIntValue(ValueAt(name, index), 0);
}

long long KorvexXMLProperties::GetPropertyLongValue(const char* name, int index) const
{
    return KXXMLUtils::GetElementLongValue(ValueAt(name, index), 0);
}

std::wstring KorvexXMLProperties::GetPropertyStringValue(const char* name, int index) const
{
    return KXXMLUtils::GetElementValue(ValueAt(name, index), L"");
}

// Later values of the name move down: after removing index 0 of three, the former index 1 answers
// to 0. A loop that removes several should run from the highest index.
void KorvexXMLProperties::RemovePropertyValue(const char* name, int index)
{
    if (const TiXmlElement* value = ValueAt(name, index))
        m_multiple->RemoveChild(const_cast<TiXmlElement*>(value));
}

void KorvexXMLProperties::ClearProperty(const char* name)
{
    KXXMLUtils::RemoveChildElementsByName(m_multiple, name);
}

const TiXmlElement* KorvexXMLProperties::GetFirstNonUniqueProperty() const
{
    return m_multiple != nullptr ? m_multiple->FirstChildElement() : nullptr;
}

void KorvexXMLProperties::Clear()
{
    KorvexXMLUniqueProperties::Clear();
    // Clearing the element has deleted both containers, so the pointers must be dropped; the next
    // write creates new ones.
    m_unique = nullptr;
    m_multiple = nullptr;
}

bool KorvexXMLProperties::IsEmpty() const
{
    return KorvexXMLUniqueProperties::IsEmpty() && GetFirstNonUniqueProperty() == nullptr;
}

void KorvexXMLProperties::ToJson(Json::Value& out) const
{
    Json::Value unique(Json::objectValue);
    KorvexXMLUniqueProperties::ToJson(unique);
    for (const TiXmlElement* value = GetFirstNonUniqueProperty(); value != nullptr;
         value = value->NextSiblingElement()) {
        // Indexing adds a null member for a name not seen yet. With a unique "A" of "1" and
        // multiple values "2" and "3", the string "1" is first turned into ["1"], and the loop
        // then makes it ["1","2","3"].
        Json::Value& values = unique[value->ValueStr()];
        if (!values.isArray()) {
            // Copied before the next line overwrites the member with an array.
            Json::Value uniqueValue = values;
            values = Json::Value(Json::arrayValue);
            if (!uniqueValue.isNull())
                values.append(uniqueValue);
        }
        values.append(KXXMLUtils::GetElementTextValue(value, ""));
    }
    // Written even without any property, as an empty object.
    out["unique"] = unique;
}

// Without a "unique" member nothing changes, and the multi-valued properties are left alone in
// either case.
void KorvexXMLProperties::SetFromJson(const Json::Value& in)
{
    if (in.isObject() && in.isMember("unique"))
        KorvexXMLUniqueProperties::SetFromJson(in["unique"]);
}
