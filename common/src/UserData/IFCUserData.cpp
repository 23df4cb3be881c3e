/*
 * Presents an IFC block, a TinyXML element that the object may or may not own, as property sets,
 * attributes and an "Updated" time. Wrapping an existing block first normalises it through
 * PostProcess. Parse reads new text into a temporary document, and ProcessNewData then merges its
 * sets by name and moves its other children over. The sets and properties handed out are views on
 * the root's elements, so they must not outlive the tree.
 */
#include "UserData/IFCUserData.h"

#include <algorithm>

#include <json/value.h>

#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "Library/utils.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/UserDataNames.h"
#include "UserData/UserDataXml.h"

using namespace UserDataNames;

namespace {

constexpr char kStandaloneRoot[] = "IFC";
constexpr char kWrapper[] = "IFCProperties";
constexpr char kAttributeType[] = "type";
// TinyXML's own error ids are not negative, so this result of Parse cannot be mistaken for one of
// them.
constexpr int kTextLeftAfterDocument = -1;

std::string UserDataText(const TiXmlElement* element)
{
    return KXXMLUtils::GetElementTextValue(element, "");
}

std::vector<TiXmlElement*> ChildElements(TiXmlElement& parent)
{
    // The pointers are collected first because the caller detaches children while it loops, which
    // would break a walk along the sibling links.
    std::vector<TiXmlElement*> children;
    for (TiXmlElement* child = parent.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children.push_back(child);
    return children;
}

// Moves every child of the wrapper to the end of the root, except "Updated"
// elements, which are deleted; returns the latest of their texts.
std::string EmptyWrapper(TiXmlElement& wrapper, TiXmlElement& root)
{
    std::string latest;
    // Each pass removes or detaches the first child, so the loop ends with an empty wrapper.
    // Comments and texts move too, as FirstChild returns nodes of any kind.
    while (TiXmlNode* node = wrapper.FirstChild()) {
        if (node->ToElement() != nullptr && node->ValueStr() == kUpdated) {
            latest = std::max(latest, UserDataText(node->ToElement()));
            wrapper.RemoveChild(node);
        } else {
            root.LinkEndChild(KXTinyXml::DetachChild(wrapper, *node));
        }
    }
    return latest;
}

void AddAttributeJson(const TiXmlElement& attribute, Json::Value& attributes)
{
    Json::Value& entry = attributes[attribute.ValueStr()];
    // A name met for the first time yields a null member, which becomes an object. Further
    // occurrences only extend its value: texts "a", "b", "c" give "a", then ["a","b"], then
    // ["a","b","c"], while the type stays that of the first.
    if (entry.isNull()) {
        const char* type = attribute.Attribute(kAttributeType);
        entry["name"] = attribute.ValueStr();
        entry["type"] = type != nullptr ? type : "";
        entry["value"] = UserDataText(&attribute);
        return;
    }
    Json::Value& value = entry["value"];
    if (!value.isArray()) {
        Json::Value first = std::move(value);
        value = Json::Value(Json::arrayValue);
        value.append(std::move(first));
    }
    value.append(UserDataText(&attribute));
}

} // namespace

IFCUserData::IFCUserData() : m_root(new TiXmlElement(kStandaloneRoot)), m_owned(true)
{
}

IFCUserData::IFCUserData(TiXmlNode& block) : m_root(block.ToElement()), m_owned(false)
{
    if (m_root == nullptr)
        throw IFCUserDataException("IFC data block is not an element");
    PostProcess();
}

// The copy shares the root without owning it, so it must not outlive the object or document that
// does.
IFCUserData::IFCUserData(const IFCUserData& other) : KXHookedObject(other), m_root(other.m_root), m_owned(false)
{
}

IFCUserData::~IFCUserData()
{
    if (m_owned)
        delete m_root;
}

void IFCUserData::PostProcess()
{
    std::string latest;
    bool met = false;
    // EmptyWrapper appends to the end of the root during this walk, so a wrapper nested in another
    // is reached later in the same loop. The wrapper element itself stays in place, which keeps
    // the step to its sibling valid.
    for (TiXmlElement* child = m_root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        if (child->ValueStr() == kUpdated) {
            latest = std::max(latest, UserDataText(child));
            met = true;
        } else if (child->ValueStr() == kWrapper) {
            latest = std::max(latest, EmptyWrapper(*child, *m_root));
            met = true;
        }
    }
    // Removed only after the walk, which would otherwise stand on a deleted element. One "Updated"
    // is then created afresh and receives the latest text.
    if (met)
        KXXMLUtils::RemoveChildElementsByName(m_root, kUpdated);
    TiXmlElement& updated = UserDataXml::FindOrCreateChild(*m_root, kUpdated);
    const std::string current = UserDataText(&updated);
    // Times are compared as text, which follows their order as long as they have the form that
    // FormatNow writes.
    if (!latest.empty() && (current.empty() || current < latest))
        KXXMLUtils::SetElementTextValue(&updated, latest, false);
}

int IFCUserData::Parse(const char* text)
{
    TiXmlDocument document;
    std::string_view unread;
    // Parsed into a separate document, and both checks below come before the merge, so a refused
    // text leaves m_root unchanged. The nesting limit is taken for m_root because the parsed
    // elements end up beneath it.
    const KXTinyXml::ParseOutcome outcome = KXTinyXml::ParseDocument(document, text != nullptr ? text : "",
        TIXML_ENCODING_UTF8, UserDataXml::NestingAllowedAt(*m_root), &unread);
    if (outcome != KXTinyXml::ParseOutcome::Parsed)
        return document.ErrorId();
    if (!unread.empty())
        return kTextLeftAfterDocument;
    if (TiXmlElement* incoming = document.FirstChildElement())
        ProcessNewData(*incoming);
    return 0;
}

void IFCUserData::ProcessNewData(TiXmlElement& incoming)
{
    // Sets are merged into the set of the same name, created when missing. Other children are
    // appended as they are, even beside one of equal name; they are detached first because the
    // temporary document deletes what it still holds.
    for (TiXmlElement* child : ChildElements(incoming)) {
        if (child->ValueStr() == kIFCPropertySet) {
            IFCUserDataPropertySet set(*child);
            SetNamed(set.NameText()).ProcessNewData(set);
        } else {
            m_root->LinkEndChild(KXTinyXml::DetachChild(incoming, *child));
        }
    }
}

int IFCUserData::GetPropertySetsCount() const
{
    return KXXMLUtils::CountChildElementsByName(m_root, kIFCPropertySet);
}

bool IFCUserData::HasPropertySets() const
{
    return KXXMLUtils::FirstChildElement(m_root, kIFCPropertySet) != nullptr;
}

IFCUserDataPropertySet IFCUserData::SetNamed(const std::string& name)
{
    return IFCUserDataPropertySet(UserDataXml::FindOrCreateByName(*m_root, kIFCPropertySet, name));
}

IFCUserDataPropertySet IFCUserData::GetPropertySet(const std::wstring& name)
{
    return SetNamed(KXXMLUtils::WcharToUtf8(name));
}

IFCUserDataPropertySet IFCUserData::GetPropertySet(int index)
{
    // A negative index skips the search and ends in the same exception as one past the last set.
    TiXmlElement* set =
        index >= 0 ? KXXMLUtils::FindChildElementByName(m_root, kIFCPropertySet, index, false) : nullptr;
    if (set == nullptr)
        throw IFCUserDataException("Property set index out of bounds");
    return IFCUserDataPropertySet(*set);
}

std::vector<IFCUserDataPropertySet> IFCUserData::ListPropertySets()
{
    std::vector<IFCUserDataPropertySet> sets;
    for (TiXmlElement* set = KXXMLUtils::FirstChildElement(m_root, kIFCPropertySet); set != nullptr;
         set = KXXMLUtils::NextSiblingElement(set, kIFCPropertySet))
        sets.emplace_back(*set);
    return sets;
}

std::vector<IFCUserDataProperty> IFCUserData::ListProperties()
{
    std::vector<IFCUserDataProperty> properties;
    for (IFCUserDataPropertySet& set : ListPropertySets())
        set.ListProperties(properties);
    return properties;
}

bool IFCUserData::HasProperty(const std::wstring& setName, const std::wstring& propertyName) const
{
    // Uses FindByName, not SetNamed, because a mere question must not append an empty set to the
    // block.
    TiXmlElement* set = UserDataXml::FindByName(*m_root, kIFCPropertySet, KXXMLUtils::WcharToUtf8(setName));
    return set != nullptr && IFCUserDataPropertySet(*set).HasProperty(propertyName);
}

bool IFCUserData::HasProperty(const IFCUserDataProperty& property) const
{
    TiXmlElement* set = UserDataXml::FindByName(*m_root, kIFCPropertySet, property.GetPropertySet().NameText());
    return set != nullptr && IFCUserDataPropertySet(*set).HasPropertyNamed(property.NameText());
}

void IFCUserData::AddAttribute(const std::string& name, const std::string& value, const std::string& type)
{
    // The name becomes an element name, so it is checked before anything is created. An attribute
    // of that name may exist already; this adds another, and SetAttribute is the way to replace.
    UserDataXml::RequireReadableName(name);
    TiXmlElement* attribute =
        KXXMLUtils::NewChildElementByName(UserDataXml::FindOrCreateChild(*m_root, kAttributes), name.c_str());
    KXXMLUtils::SetElementTextValue(attribute, value, false);
    attribute->SetAttribute(kAttributeType, type);
}

void IFCUserData::AddAttribute(const std::wstring& name, const std::wstring& value, const std::wstring& type)
{
    AddAttribute(KXXMLUtils::WcharToUtf8(name), KXXMLUtils::WcharToUtf8(value), KXXMLUtils::WcharToUtf8(type));
}

void IFCUserData::ClearAttribute(const std::wstring& name)
{
    const std::string attributeName = KXXMLUtils::WcharToUtf8(name);
    // Goes through every holder, since merging can leave several "Attributes" elements side by
    // side.
    for (TiXmlElement* attributes = KXXMLUtils::FirstChildElement(m_root, kAttributes); attributes != nullptr;
         attributes = KXXMLUtils::NextSiblingElement(attributes, kAttributes))
        KXXMLUtils::RemoveChildElementsByName(attributes, attributeName.c_str());
}

void IFCUserData::SetAttribute(const std::wstring& name, const std::wstring& value, const std::wstring& type)
{
    ClearAttribute(name);
    AddAttribute(name, value, type);
}

std::string IFCUserData::FormatNow()
{
    // Year first and fields padded with zeros, so that comparing two such texts as strings, as
    // PostProcess does, finds the later time.
    return CUtils::FormatCurrentLocalTime("%Y-%m-%d %H:%M:%S");
}

void IFCUserData::ToJSON(Json::Value& out) const
{
    out = Json::Value(Json::objectValue);
    if (const TiXmlElement* updated = KXXMLUtils::FirstChildElement(m_root, kUpdated))
        out["updated"] = UserDataText(updated);
    Json::Value& psets = out["psets"] = Json::Value(Json::objectValue);
    for (TiXmlElement* set = KXXMLUtils::FirstChildElement(m_root, kIFCPropertySet); set != nullptr;
         set = KXXMLUtils::NextSiblingElement(set, kIFCPropertySet)) {
        Json::Value json(Json::objectValue);
        IFCUserDataPropertySet(*set).ToJSON(json);
        // Keyed by name: of two sets with the same name, the later one in the document remains.
        psets[json["name"].asString()] = std::move(json);
    }
    Json::Value& attributes = out["attributes"] = Json::Value(Json::objectValue);
    // All holders feed one object, so an attribute found in two of them gets an array as its
    // value.
    for (const TiXmlElement* holder = KXXMLUtils::FirstChildElement(m_root, kAttributes); holder != nullptr;
         holder = KXXMLUtils::NextSiblingElement(holder, kAttributes))
        for (const TiXmlElement* attribute = holder->FirstChildElement(); attribute != nullptr;
             attribute = attribute->NextSiblingElement())
            AddAttributeJson(*attribute, attributes);
}
