#pragma once
// The view of one IFC property set ("IFCPropertySet"): "Name" (its key),
// "DisplayName", "IFCEntities" with the "IFCEntity" texts it applies to, and its
// "IFCProperty" children. Names compare exactly. The view owns nothing.
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"
#include "UserData/IFCUserDataProperty.h"

namespace Json {
class Value;
}

class DLLExport IFCUserDataPropertySet : public KXHookedObject {
public:
    explicit IFCUserDataPropertySet(TiXmlNode& element);
    IFCUserDataPropertySet(const IFCUserDataPropertySet& other);
    IFCUserDataPropertySet& operator=(const IFCUserDataPropertySet& other);
    // Deletes the set only when the view owns it.
    virtual ~IFCUserDataPropertySet();

    // "Name", created empty when missing.
    std::wstring GetPropertySetName() const;
    // "DisplayName", else the name.
    std::wstring GetPropertySetDisplayName() const;
    void SetPropertySetName(const std::wstring& name);

    int GetPropertiesCount() const;
    bool HasProperties() const;
    bool HasProperty(const std::wstring& name) const;
    // The first property of that name; when there is none, a new "IFCProperty"
    // with that "Name" is appended.
    IFCUserDataProperty GetProperty(const std::wstring& name);
    // Throws IFCUserDataException "GetProperty index out of range." when out of range.
    IFCUserDataProperty GetProperty(int index);
    std::vector<IFCUserDataProperty> ListProperties();
    // Appends the properties to the caller's list.
    void ListProperties(std::vector<IFCUserDataProperty>& properties);
    // True when an "IFCEntity" text equals the entity name.
    bool IsApplicableOnEntity(const std::wstring& entity) const;

    // Merges the incoming set's children: a property into this set's property of
    // the same name, any other element into this set's first child of its name
    // (each created when missing); the target's children are replaced by the
    // incoming ones (moved) and the incoming attributes are set on it.
    void ProcessNewData(IFCUserDataPropertySet& incoming);
    // "name", "display_name", "entities" (when there are any) and "properties"
    // keyed by property name (a later property of the same name wins).
    void ToJSON(Json::Value& out) const;

    // The UTF-8 "Name" text, creating nothing.
    std::string NameText() const;
    bool HasPropertyNamed(const std::string& name) const;
    // The property of that UTF-8 name, created when missing.
    IFCUserDataProperty PropertyNamed(const std::string& name);

protected:
    TiXmlElement* m_element;
    // Never set by the library: views over sets in a document own nothing.
    bool m_owned = false;
};
