#pragma once
// The user-data document that the suite attaches to host elements, attributes,
// catalogue items, database records and the project settings: an XML document
// whose root "KorvexUserData" (version "1.0") holds named properties
// ("Properties" with "Unique" and "Multiple") and named data blocks
// ("CustomProperties").
//
// States: untouched (no nodes; prints as the empty text), rooted (root,
// "Properties" and "CustomProperties" exist and are referenced) and broken (after
// a failed parse: what the parser built, nothing referenced). Locating the root
// leads to rooted; MakeDefault and the start of ReadFromMemory lead to untouched.
//
// The document crosses every border as the one-line text of Serialize. That text
// reads back into a document that prints as the same text, and text nested deeper
// than the parser's limit is refused as a parse error, so no stored text grows
// unreadable. Views made from the document (GetProperties, GetPropertySets,
// references from GetData) die with it and with every clear or reparse.
//
// No operation locks: a document belongs to one thread at a time.
#include <string>

#include <tinyxml.h>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"
#include "UserData/KorvexXMLProperties.h"
#include "UserData/KorvexXMLPropertySets.h"

namespace Json {
class Value;
}
class ElementSynchronisationInfo;

class DLLExport KorvexUserData : public KXHookedObject {
public:
    // What ReadFromMemory adds to TinyXML's error id of a failed parse.
    static constexpr int kParseErrorBase = 123000;

    // Untouched: nothing is created until first use.
    KorvexUserData();
    // A deep copy of the other document, rooted.
    KorvexUserData(const KorvexUserData& other);
    KorvexUserData& operator=(const KorvexUserData&) = delete;
    virtual ~KorvexUserData();

    // Replaces the whole content by the parsed text (UTF-8): 0 on success (a null or
    // empty text gives a fresh rooted document), else kParseErrorBase plus TinyXML's
    // error id, the document keeping what the parser built. Text nested deeper than
    // the parser's limit gives kParseErrorBase plus TinyXML's generic error id and
    // builds nothing. Never throws for bad text.
    virtual int ReadFromMemory(const char* text);
    // The description of the last parse error; empty after a successful parse or
    // when nothing was parsed.
    virtual const char* GetLastParseErrorMsg() const;
    // The document on one line, without XML declaration unless the parsed text
    // carried one; empty for an untouched document.
    virtual void Serialize(std::string& out) const;
    // On entry size is the buffer's capacity in bytes, on return the printed length.
    // Copies the text without terminating zero and returns 0 when it fits; else
    // copies nothing and returns -1. A null buffer counts as no capacity.
    virtual int Serialize(void* buffer, int& size) const;
    // True when no property holds a value and no data block has an attribute or a
    // child element; text alone does not count.
    virtual bool IsDefault() const;
    // Back to untouched, the last parse error forgotten.
    virtual void MakeDefault();

    // A view over "Properties" ("Unique" and "Multiple" are looked up, not created).
    KorvexXMLProperties GetProperties();
    // A view over the "Psets" block, created when missing.
    KorvexXMLPropertySets GetPropertySets();
    // The first data block of exactly that name, created when missing. Throws
    // std::runtime_error "Illegal empty user data name" for a null or empty name,
    // and KXException for a name that cannot stand in the printed document.
    TiXmlElement& GetData(const char* name);
    // True when the block exists with an attribute or a child element. Answers
    // false before the root has been located.
    bool HasData(const char* name) const;
    // Removes the first block of that name; empty names as GetData.
    void ClearData(const char* name);
    // The first data block, for TinyXML's next-sibling iteration; null when there is
    // none or the root has not been located.
    const TiXmlElement* GetFirstData() const;
    // Serialize, then the other's ReadFromMemory of the text (both virtual). A text
    // that does not read back leaves the other as it was: false.
    bool CloneTo(KorvexUserData& other) const;

    // The record of the "ElementSynchronisation" block (created empty when missing)
    // as it applies to the element.
    ElementSynchronisationInfo GetElementSynchronisation(const std::string& elementId);
    bool HasElementSynchronisation() const;

    // The JSON form: "properties", "psets", "ifc_properties" and every other block
    // by the generic rule under its JSON name. Roots the document, may create the
    // "Psets" and "IfcProperties" blocks and normalises the IFC data. Returns the
    // number of blocks that went through the generic rule. out must be null or an
    // object.
    int ToJson(Json::Value& out);
    // Takes "properties"."unique", "psets" and "element_synchronisation" from the
    // object, and normalises the IFC data when "ifc_properties" is present (IFC data
    // never comes from JSON). Names taken from JSON keys that cannot stand in the
    // printed document are refused with KXException; type errors of the JSON library
    // pass on. What was taken before a failure stays.
    void SetFromJson(const Json::Value& in);
    // The JSON key of an XML name: capitals lowered, "_" before a capital that
    // follows a character other than a capital; with plural, English plural endings
    // for names of two characters or more. A null name is "_".
    static std::string ToJsonName(const char* name, bool plural);
    // True when plural is the plural of singular in their JSON forms.
    static bool IsPluralName(const char* singular, const char* plural);

private:
    void EnsureRoot();
    void Forget();
    void WriteIfcJson(Json::Value& out);
    void NormaliseIfcData();

    TiXmlDocument m_document;
    std::string m_parseError;
    TiXmlElement* m_root = nullptr;
    TiXmlElement* m_properties = nullptr;
    TiXmlElement* m_customProperties = nullptr;
};
