#pragma once
// The view of a "Properties" element (or of a data block with the same layout):
// the unique properties live in its "Unique" child, the multi-valued ones in its
// "Multiple" child, where several children may share a name and the children of
// one name, in document order, are that property's values. Neither child is
// created until a value is written.
#include <string>

#include "Library/DLLExport.h"
#include "UserData/KorvexXMLUniqueProperties.h"

class DLLExport KorvexXMLProperties : public KorvexXMLUniqueProperties {
public:
    explicit KorvexXMLProperties(TiXmlNode& element);

    // Appends one more value of the name. Names as SetUniquePropertyValue.
    void AddPropertyValue(const char* name, const std::wstring& value);
    void AddPropertyValue(const char* name, int value);
    void AddPropertyValue(const char* name, long long value);

    int GetPropertiesCount(const char* name) const;
    // The index-th value (from 0) of the name; 0 or the empty text when there is none.
    int GetPropertyIntValue(const char* name, int index) const;
    long long GetPropertyLongValue(const char* name, int index) const;
    std::wstring GetPropertyStringValue(const char* name, int index) const;
    void RemovePropertyValue(const char* name, int index);
    // Removes every value of the name.
    void ClearProperty(const char* name);
    // The first multi-valued property element; null when there is none.
    const TiXmlElement* GetFirstNonUniqueProperty() const;

    // Removes every child of the "Properties" element.
    void Clear();
    // True when neither "Unique" nor "Multiple" has a child element.
    bool IsEmpty() const;

    // Writes "unique": an object with every unique property as a JSON string, then
    // every multi-valued one as an array of strings. Where a unique property shares
    // its name with multi-valued ones, the array begins with the unique value.
    void ToJson(Json::Value& out) const;
    // The unique properties from in["unique"]; "multiple" is not read.
    void SetFromJson(const Json::Value& in);

protected:
    void InitUnique() override;
    void InitMultiple();

private:
    const TiXmlElement* ValueAt(const char* name, int index) const;
    TiXmlElement& NewValue(const char* name);

    TiXmlElement* m_multiple;
};
