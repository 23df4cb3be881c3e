#pragma once
// The view of a value type of the IFC property model: its attribute
// "PrimitiveType", its IFC type name (the text of its child "Name" when it has
// child elements, else its own text), "DisplayName" and "Definition", the limits
// "Min", "Max" and "MaxLength", "ValueUnit" (unit name, attribute "Unit"),
// "AllowedValues" with "Value" children, and "IFCValueType", its base type, nested
// to any depth. A primitive text that names none of the primitive types names a
// derived type, which takes its primitive type, limits, unit and allowed values
// from its base. The view owns nothing.
#include <climits>
#include <cfloat>
#include <optional>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

enum class IFCPrimitiveType { EInteger = 0, EReal = 1, EBoolean = 2, ELogical = 3, EString = 4, EComplex = 5 };

class DLLExport IFCUserDataValueType : public KXHookedObject {
public:
    // The limits that stand for no limit.
    static constexpr long long kNoIntMinValue = LLONG_MIN;
    static constexpr long long kNoIntMaxValue = LLONG_MAX;
    static constexpr double kNoRealMinValue = -DBL_MAX;
    static constexpr double kNoRealMaxValue = DBL_MAX;
    static constexpr int kNoMaxLength = INT_MAX;

    explicit IFCUserDataValueType(TiXmlElement& element);

    std::wstring GetIFCType() const;
    // "DisplayName", else the IFC type name.
    std::wstring GetDisplayName() const;
    std::wstring GetDefinition() const;
    // The stored primitive text.
    std::wstring GetPrimitiveType() const;
    // "int" and "integer", "real" and "double", "bool" and "boolean", "logical",
    // "complex", "string" and the empty text; a derived type answers its base's.
    // Throws IFCUserDataException "Value primitive base type not found" for a
    // derived type without a base.
    IFCPrimitiveType GetPrimitiveTypeAsEnum() const;
    bool IsDerived() const;
    bool IsComplex() const;
    bool HasBaseType() const;
    // The base type, or this type when it has none.
    IFCUserDataValueType GetBaseType() const;

    // The attribute, else (for a derived type) the base's, else the no-limit value.
    long long GetIntMinValue() const;
    long long GetIntMaxValue() const;
    double GetRealMinValue() const;
    double GetRealMaxValue() const;
    int GetMaxLength() const;
    // "ValueUnit" and its "Unit", else (for a derived type) the base's, else empty.
    std::wstring GetValueUnitName() const;
    std::wstring GetValueUnitUnit() const;
    // The allowed texts, else (for a derived type) the base's.
    void GetPossibleStringValues(std::vector<std::wstring>& values) const;

    // Writes the primitive text and the IFC type name; true when the name changed.
    bool SetType(const std::wstring& ifcType, const std::wstring& primitiveType);

    // "primitive_type", "type", "display_name", "base", and where set "definition",
    // "unit_name", "unit", "possible_values" and the limits of the primitive type.
    void ToJSON(Json::Value& out) const;

    // The primitive type that the text names; none for a derived type's text.
    static std::optional<IFCPrimitiveType> PrimitiveTypeOf(const std::string& text);

private:
    std::string IfcTypeText() const;
    std::string DisplayNameText() const;
    std::string PrimitiveText() const;
    // The unit name, or with unit set the unit.
    std::string UnitText(bool unit) const;
    // The first type, from this one down its bases while they are derived, that has
    // the child element (or attribute, when isAttribute); null when none has.
    const TiXmlElement* DefiningType(const char* name, bool isAttribute) const;
    void PossibleValues(std::vector<std::string>& values) const;
    // The members of this type alone, without "base".
    void WriteOwnJson(Json::Value& out) const;

    TiXmlElement* m_element;
};
