/*
 * Reads, edits and merges one property set directly in its XML tree. An object holds a pointer to
 * the set's element and caches no content, so a change made through one object shows in its
 * copies. Wide names are converted to UTF-8 and passed to the UTF-8 lookups, which ProcessNewData
 * uses directly. Properties are handed out as IFCUserDataProperty objects over the child elements,
 * so the document has to outlive them all.
 */
#include "UserData/IFCUserDataPropertySet.h"

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Formats/KXXMLUtils.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/UserDataNames.h"
#include "UserData/UserDataXml.h"

using namespace UserDataNames;

namespace {

std::string PropertySetText(const TiXmlElement* element)
{
    return KXXMLUtils::GetElementTextValue(element, "");
}

// Yields a pointer that is never null, so the methods can dereference m_element without a check.
// For a comment or text node the exception leaves the constructor before an object exists.
TiXmlElement* RequireElement(TiXmlNode& node)
{
    TiXmlElement* element = node.ToElement();
    if (element == nullptr)
        throw KXError("IFC view made over a node that is not an element");
    return element;
}

} // namespace

IFCUserDataPropertySet::IFCUserDataPropertySet(TiXmlNode& element) : m_element(RequireElement(element))
{
}

// The copy shares the element but keeps m_owned at its default of false, so two objects never
// delete the same element. A copy of an owning object must not be used once the owner is gone.
IFCUserDataPropertySet::IFCUserDataPropertySet(const IFCUserDataPropertySet& other)
    : KXHookedObject(other), m_element(other.m_element)
{
}

IFCUserDataPropertySet& IFCUserDataPropertySet::operator=(const IFCUserDataPropertySet& other)
{
    // Without this test, assigning an owning object to itself would delete the element and go on
    // pointing at it.
    if (this != &other) {
        if (m_owned)
            delete m_element;
        m_element = other.m_element;
        // The new element is only borrowed; a flag left over from the old one would make the
        // destructor delete it.
        m_owned = false;
    }
    return *this;
}

IFCUserDataPropertySet::~IFCUserDataPropertySet()
{
    if (m_owned)
        delete m_element;
}

std::string IFCUserDataPropertySet::NameText() const
{
    return UserDataXml::NameOf(*m_element);
}

std::wstring IFCUserDataPropertySet::GetPropertySetName() const
{
    // Const covers the pointer, not the tree: reading the name of a set without a "Name" child
    // adds that child to the document.
    return KXXMLUtils::GetElementValue(&UserDataXml::FindOrCreateChild(*m_element, kName), L"");
}

std::wstring IFCUserDataPropertySet::GetPropertySetDisplayName() const
{
    const std::wstring displayName =
        KXXMLUtils::GetElementValue(KXXMLUtils::FirstChildElement(m_element, kDisplayName), L"");
    return !displayName.empty() ? displayName : GetPropertySetName();
}

void IFCUserDataPropertySet::SetPropertySetName(const std::wstring& name)
{
    KXXMLUtils::SetElementTextValue(&UserDataXml::FindOrCreateChild(*m_element, kName), name);
}

int IFCUserDataPropertySet::GetPropertiesCount() const
{
    return KXXMLUtils::CountChildElementsByName(m_element, kIFCProperty);
}

bool IFCUserDataPropertySet::HasProperties() const
{
    return KXXMLUtils::FirstChildElement(m_element, kIFCProperty) != nullptr;
}

bool IFCUserDataPropertySet::HasProperty(const std::wstring& name) const
{
    return HasPropertyNamed(KXXMLUtils::WcharToUtf8(name));
}

bool IFCUserDataPropertySet::HasPropertyNamed(const std::string& name) const
{
    return UserDataXml::FindByName(*m_element, kIFCProperty, name) != nullptr;
}

IFCUserDataProperty IFCUserDataPropertySet::PropertyNamed(const std::string& name)
{
    return IFCUserDataProperty(UserDataXml::FindOrCreateByName(*m_element, kIFCProperty, name));
}

IFCUserDataProperty IFCUserDataPropertySet::GetProperty(const std::wstring& name)
{
    return PropertyNamed(KXXMLUtils::WcharToUtf8(name));
}

IFCUserDataProperty IFCUserDataPropertySet::GetProperty(int index)
{
    // A negative index is turned into the not-found case, so it ends in the same exception as one
    // past the last property.
    TiXmlElement* property =
        index >= 0 ? KXXMLUtils::FindChildElementByName(m_element, kIFCProperty, index, false) : nullptr;
    if (property == nullptr)
        throw IFCUserDataException("GetProperty index out of range.");
    return IFCUserDataProperty(*property);
}

std::vector<IFCUserDataProperty> IFCUserDataPropertySet::ListProperties()
{
    std::vector<IFCUserDataProperty> properties;
    ListProperties(properties);
    return properties;
}

void IFCUserDataPropertySet::ListProperties(std::vector<IFCUserDataProperty>& properties)
{
    for (TiXmlElement* property = KXXMLUtils::FirstChildElement(m_element, kIFCProperty); property != nullptr;
         property = KXXMLUtils::NextSiblingElement(property, kIFCProperty))
        properties.emplace_back(*property);
}

bool IFCUserDataPropertySet::IsApplicableOnEntity(const std::wstring& entity) const
{
    const std::string name = KXXMLUtils::WcharToUtf8(entity);
    const TiXmlElement* entities = KXXMLUtils::FirstChildElement(m_element, kIFCEntities);
    for (const TiXmlElement* item = KXXMLUtils::FirstChildElement(entities, kIFCEntity); item != nullptr;
         item = KXXMLUtils::NextSiblingElement(item, kIFCEntity))
        if (PropertySetText(item) == name)
            return true;
    return false;
}

void IFCUserDataPropertySet::ProcessNewData(IFCUserDataPropertySet& incoming)
{
    // The walk includes the incoming "Name" element, so this set takes over the incoming name too.
    for (TiXmlElement* child = incoming.m_element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // Properties share one element name, so a lookup by that alone would send them all to the
        // first one; their "Name" text tells them apart. When this set holds A and the incoming
        // one holds A and B, A is merged into the existing property and B into a newly appended
        // one.
        TiXmlElement& target = child->ValueStr() == kIFCProperty
            ? PropertyNamed(IFCUserDataProperty(*child).NameText()).GetElement()
            : UserDataXml::FindOrCreateChild(*m_element, child->Value());
        KXXMLUtils::MergeNodeTrees(target, *child);
    }
}

void IFCUserDataPropertySet::ToJSON(Json::Value& out) const
{
    const std::string name = PropertySetText(&UserDataXml::FindOrCreateChild(*m_element, kName));
    const std::string displayName = PropertySetText(KXXMLUtils::FirstChildElement(m_element, kDisplayName));
    out["name"] = name;
    out["display_name"] = displayName.empty() ? name : displayName;
    const TiXmlElement* entities = KXXMLUtils::FirstChildElement(m_element, kIFCEntities);
    // The first append creates "entities", so a set without any gets no such member, while
    // "properties" below is assigned an object up front and appears even when empty.
    for (const TiXmlElement* item = KXXMLUtils::FirstChildElement(entities, kIFCEntity); item != nullptr;
         item = KXXMLUtils::NextSiblingElement(item, kIFCEntity))
        out["entities"].append(PropertySetText(item));
    Json::Value& properties = out["properties"] = Json::Value(Json::objectValue);
    for (TiXmlElement* property = KXXMLUtils::FirstChildElement(m_element, kIFCProperty); property != nullptr;
         property = KXXMLUtils::NextSiblingElement(property, kIFCProperty)) {
        Json::Value json(Json::objectValue);
        IFCUserDataProperty(*property).ToJSON(json);
        properties[json["name"].asString()] = std::move(json);
    }
}
