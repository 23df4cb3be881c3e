#pragma once
// The IFC properties of an element, kept as XML under one root: the
// "IfcProperties" block of the element's user data, or a detached element "IFC"
// that a standalone object owns. The root holds "Updated" (the time of the latest
// update, "%Y-%m-%d %H:%M:%S"), the property sets ("IFCPropertySet", identified by
// "Name") and "Attributes" (the free IFC attributes, one child per attribute
// named by it, text the value, attribute "type"). An older wrapper
// "IFCProperties" is emptied into the root when a view is made over a block.
//
// Failures throw IFCUserDataException by value. The object owns nothing but its
// own detached root.
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"
#include "UserData/IFCUserDataProperty.h"
#include "UserData/IFCUserDataPropertySet.h"

namespace Json {
class Value;
}

class DLLExport IFCUserData : public KXHookedObject {
public:
    // Owns a new detached root "IFC".
    IFCUserData();
    // A view over the block, normalised (see PostProcess).
    explicit IFCUserData(TiXmlNode& block);
    // Shares the other's root without owning it; nothing is normalised.
    IFCUserData(const IFCUserData& other);
    IFCUserData& operator=(const IFCUserData&) = delete;
    virtual ~IFCUserData();

    // Merges IFC XML text (UTF-8) into this data: 0 when merged; TinyXML's error id
    // when the text does not parse (12 for the empty text), its generic error id
    // when it would nest the data deeper than the parser's limit; -1 when text is
    // left after the document. Only the document's first element is merged.
    int Parse(const char* text);

    int GetPropertySetsCount() const;
    bool HasPropertySets() const;
    // The first set of that name; when there is none, a new set with that "Name" is
    // appended.
    IFCUserDataPropertySet GetPropertySet(const std::wstring& name);
    // Throws IFCUserDataException "Property set index out of bounds" when out of range.
    IFCUserDataPropertySet GetPropertySet(int index);
    std::vector<IFCUserDataPropertySet> ListPropertySets();
    // The properties of every set, set by set, in document order.
    std::vector<IFCUserDataProperty> ListProperties();
    // Looks only in the first set of that name; creates nothing.
    bool HasProperty(const std::wstring& setName, const std::wstring& propertyName) const;
    // The same with the property's own set and name.
    bool HasProperty(const IFCUserDataProperty& property) const;

    // Appends an attribute element to "Attributes" (created when missing). Throws
    // KXException for a name that cannot stand in the printed document.
    void AddAttribute(const std::string& name, const std::string& value, const std::string& type);
    void AddAttribute(const std::wstring& name, const std::wstring& value, const std::wstring& type);
    // Removes every attribute element of that name.
    void ClearAttribute(const std::wstring& name);
    // ClearAttribute, then AddAttribute.
    void SetAttribute(const std::wstring& name, const std::wstring& value, const std::wstring& type);

    // The local time as "%Y-%m-%d %H:%M:%S".
    static std::string FormatNow();

    // out becomes an object: "updated" (when the root has one), "psets" keyed by set
    // name and "attributes" keyed by attribute name, each with "name", "type" and
    // "value" (an array of the texts when the name occurs again).
    void ToJSON(Json::Value& out) const;

private:
    // Empties every "IFCProperties" wrapper into the root and leaves exactly one
    // "Updated", holding the latest of the times that were there.
    void PostProcess();
    // Merges an incoming root: its sets into the sets of the same name, any other
    // element moved to the end of this root.
    void ProcessNewData(TiXmlElement& incoming);
    IFCUserDataPropertySet SetNamed(const std::string& name);

    TiXmlElement* m_root;
    bool m_owned;
};
