#pragma once
// The view of one value of an IFC property: the value element holds the value as
// its own text or in a child "Name", and may hold "DisplayName", "Definition" and
// the attribute "Referenced". How the text reads and writes depends on the value
// type of the enclosing property (column 1 for a "DefinedValue", else column 0).
//
// Values whose primitive type is complex are not written by the setters; both
// their string forms and their JSON are the element's own text.
#include <string>

#include <tinyxml.h>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"
#include "UserData/IFCUserDataValueType.h"

namespace Json {
class Value;
}

class DLLExport IFCUserDataValue : public KXHookedObject {
public:
    explicit IFCUserDataValue(TiXmlElement& element);

    // Throws IFCUserDataException "Orphaned data value. (Not under IFCproperty
    // element)" outside a property.
    IFCUserDataValueType GetDataType() const;

    // The "Name" child's text, else the element's own; an empty text reads as
    // "FALSE" for boolean and logical types and "0" for numbers.
    std::wstring GetValueAsString() const;
    // The string form is "1" or "true".
    bool GetValueAsBool() const;
    // The number in the text; 0 when it is empty or unreadable (a comma reads as
    // the decimal point when there is no point).
    long long GetValueAsInt() const;
    double GetValueAsReal() const;
    // 0 false, 1 true, 2 unknown: an integer text clamped to 0..2, else "true" 1,
    // "false" 0, anything else 2.
    int GetValueAsLogical() const;
    // "DisplayName" when not empty; else yes or no (and undefined for logicals) in
    // the user's language; else the string form.
    std::wstring GetValueDisplayString() const;
    std::wstring GetValueDefinition() const;
    bool IsReferenced() const;

    long long GetIntMinValue() const;
    long long GetIntMaxValue() const;
    double GetRealMinValue() const;
    double GetRealMaxValue() const;
    int GetMaxLength() const;
    // The value itself; the index is not used.
    IFCUserDataValue GetSubValue(int index) const;

    // Set the element's own text unless the primitive type is complex (false);
    // true when the text changed. Reals as "%.17Lf", booleans as "true" or
    // "false", logicals as "false" (0), "true" (1) or "unknown".
    bool SetValue(const std::wstring& value);
    bool SetValue(double value);
    bool SetValue(long long value);
    bool SetBoolValue(bool value);
    bool SetLogicalValue(int value);
    // Writes "Referenced" as "1" or "0"; false when the mark was already so.
    bool SetReferenced(bool referenced);

    // The value by its primitive type: a JSON integer, real or boolean, a logical
    // as "false", "true" or "unknown", a string as a JSON string.
    void ToJSON(Json::Value& out) const;

    // UTF-8 forms of the string readers.
    std::string StringForm() const;
    std::string DisplayForm() const;

private:
    std::string OwnText() const;
    std::string NumberText() const;
    bool SetOwnText(const std::string& text);

    TiXmlElement* m_element;
    // The element whose text the number readers take.
    TiXmlElement* m_numberHolder;
};
