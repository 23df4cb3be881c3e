#pragma once
// A view of named properties with one value each: every child element of the
// holder is one property, named by the element, its text the value (UTF-8).
// Over an element the holder is the element itself. The view owns nothing: it
// copies as two references and stays valid only while its elements exist.
//
// Numbers are written and read by the XML helpers: integers in decimal, reals with
// 15 significant digits; an absent property, or one without a readable number,
// reads as the caller's default.
#include <string>

#include <tinyxml.h>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

class DLLExport KorvexXMLUniqueProperties : public KXHookedObject {
public:
    explicit KorvexXMLUniqueProperties(TiXmlNode& element);
    KorvexXMLUniqueProperties(const KorvexXMLUniqueProperties&) = default;
    KorvexXMLUniqueProperties& operator=(const KorvexXMLUniqueProperties&) = default;
    virtual ~KorvexXMLUniqueProperties() = default;

    // The element the view was made over; throws KXError when that is not an element.
    TiXmlElement& GetRootNode();
    // The first property element; null when there is none.
    const TiXmlElement* GetFirstUniqueProperty() const;

    std::string GetUniquePropertyValue(const char* name, const std::string& defaultValue) const;
    std::wstring GetUniquePropertyValue(const char* name, const std::wstring& defaultValue) const;
    int GetUniquePropertyValue(const char* name, int defaultValue) const;
    double GetUniquePropertyValue(const char* name, double defaultValue) const;
    long long GetUniquePropertyValue(const char* name, long long defaultValue) const;

    // True when the property exists; a given pointer receives the value read with
    // the default 0 or the empty text, also when the property is absent.
    bool HasUniquePropertyValue(const char* name) const;
    bool HasUniquePropertyValue(const char* name, int* value) const;
    bool HasUniquePropertyValue(const char* name, double* value) const;
    bool HasUniquePropertyValue(const char* name, std::string* value) const;
    bool HasUniquePropertyValue(const char* name, std::wstring* value) const;
    bool HasUniquePropertyValue(const char* name, long long* value) const;

    // Creates the holder and the property when missing and sets its text (with
    // cdata, a new or changed text is written as a CDATA section). True when the
    // property was created or its text changed. Throws KXException for a name that
    // cannot stand in the printed document (the empty name among them).
    bool SetUniquePropertyValue(const char* name, const std::string& value, bool cdata = false);
    bool SetUniquePropertyValue(const char* name, const std::wstring& value);
    bool SetUniquePropertyValue(const char* name, int value);
    bool SetUniquePropertyValue(const char* name, double value);
    bool SetUniquePropertyValue(const char* name, long long value);
    // Creates the holder and the property when missing and sets the attribute;
    // always true. Names as SetUniquePropertyValue.
    bool SetUniquePropertyAttribute(const char* name, const std::string& attribute, const std::string& value);
    // Removes the first property of that name; true when one was removed.
    bool ClearUniqueProperty(const char* name);
    // Removes every child of the element the view was made over.
    void Clear();
    // True when there is no holder or it has no child element.
    bool IsEmpty() const;

    // Writes every property into out as a JSON string under its own name (a later
    // one of the same name wins).
    void ToJson(Json::Value& out) const;
    // Takes each member of the object: a plain value through SetPropertyJsonValue;
    // an object with "value" takes that, and its other members become attributes of
    // the property (their JSON string form); an object without "value" is ignored.
    void SetFromJson(const Json::Value& in);

protected:
    // Makes sure that the holder exists.
    virtual void InitUnique();
    // One property from one JSON value: null removes it; a string is stored as text;
    // an integral number (fitting 64 bits) as an integer, any other number as a real;
    // booleans, arrays and objects change nothing; an empty name changes nothing.
    void SetPropertyJsonValue(const std::string& name, const Json::Value& value);

    // The holder's property element of that name, created (holder included) when
    // missing; created is set when it was.
    TiXmlElement& UniqueProperty(const char* name, bool& created);
    const TiXmlElement* FindUniqueProperty(const char* name) const;

    TiXmlNode* m_root;
    TiXmlElement* m_unique;
};
