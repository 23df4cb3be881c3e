/*
 * Answers questions about a value type by reading its XML element and, for a derived type, the
 * chain of base types nested inside it. PrimitiveTypeOf decides whether a type is primitive or
 * derived, and the other lookups rest on that. DefiningType finds the level that supplies a limit
 * or unit, while PossibleValues makes its own walk for the allowed values. ToJSON writes one
 * object per level, using the same lookups, so inherited settings show up at the derived level
 * too.
 */
#include "UserData/IFCUserDataValueType.h"

#include <json/value.h>

#include "Formats/KXXMLUtils.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/UserDataNames.h"
#include "UserData/UserDataXml.h"

using namespace UserDataNames;

namespace {

struct PrimitiveName {
    const char* text;
    IFCPrimitiveType type;
};

// Matching is exact and case-sensitive, so "INT" is not found here and marks a derived type. The
// empty entry matters because AttributeText turns a missing attribute into an empty text: a type
// without the attribute is a string type, not a derived one.
constexpr PrimitiveName kPrimitiveNames[] = {
    {"int", IFCPrimitiveType::EInteger},
    {"integer", IFCPrimitiveType::EInteger},
    {"real", IFCPrimitiveType::EReal},
    {"double", IFCPrimitiveType::EReal},
    {"bool", IFCPrimitiveType::EBoolean},
    {"boolean", IFCPrimitiveType::EBoolean},
    {"logical", IFCPrimitiveType::ELogical},
    {"complex", IFCPrimitiveType::EComplex},
    {"string", IFCPrimitiveType::EString},
    {"", IFCPrimitiveType::EString},
};

std::string AttributeText(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    return text != nullptr ? text : "";
}

std::string ChildText(const TiXmlElement& element, const char* name)
{
    return KXXMLUtils::GetElementTextValue(KXXMLUtils::FirstChildElement(&element, name), "");
}

bool IsDerivedType(const TiXmlElement& type)
{
    return !IFCUserDataValueType::PrimitiveTypeOf(AttributeText(type, kPrimitiveType)).has_value();
}

const TiXmlElement* BaseOf(const TiXmlElement& type)
{
    return KXXMLUtils::FirstChildElement(&type, kIFCValueType);
}

void PutIfNotEmpty(Json::Value& out, const char* member, const std::string& text)
{
    if (!text.empty())
        out[member] = text;
}

} // namespace

IFCUserDataValueType::IFCUserDataValueType(TiXmlElement& element) : m_element(&element)
{
}

std::optional<IFCPrimitiveType> IFCUserDataValueType::PrimitiveTypeOf(const std::string& text)
{
    for (const PrimitiveName& name : kPrimitiveNames)
        if (text == name.text)
            return name.type;
    return std::nullopt;
}

std::string IFCUserDataValueType::IfcTypeText() const
{
    // The presence of any child element, not of "Name" itself, decides where the type name is
    // read. A type with children but no "Name" has an empty name, even if it has text of its own.
    // SetType makes the same choice when it writes.
    if (m_element->FirstChildElement() != nullptr)
        return ChildText(*m_element, kName);
    return KXXMLUtils::GetElementTextValue(m_element, "");
}

std::string IFCUserDataValueType::DisplayNameText() const
{
    const std::string displayName = ChildText(*m_element, kDisplayName);
    return !displayName.empty() ? displayName : IfcTypeText();
}

std::string IFCUserDataValueType::PrimitiveText() const
{
    return AttributeText(*m_element, kPrimitiveType);
}

std::wstring IFCUserDataValueType::GetIFCType() const
{
    return KXXMLUtils::Utf8ToWchar(IfcTypeText().c_str());
}

std::wstring IFCUserDataValueType::GetDisplayName() const
{
    return KXXMLUtils::Utf8ToWchar(DisplayNameText().c_str());
}

std::wstring IFCUserDataValueType::GetDefinition() const
{
    return KXXMLUtils::Utf8ToWchar(ChildText(*m_element, kDefinition).c_str());
}

std::wstring IFCUserDataValueType::GetPrimitiveType() const
{
    return KXXMLUtils::Utf8ToWchar(PrimitiveText().c_str());
}

IFCPrimitiveType IFCUserDataValueType::GetPrimitiveTypeAsEnum() const
{
    // Goes inward until a level names a primitive type. For a type with the primitive text
    // "Length" whose base says "real", the first pass finds nothing and the second returns EReal.
    // If the chain ends first, the loop falls through to the exception.
    for (const TiXmlElement* type = m_element; type != nullptr; type = BaseOf(*type))
        if (const std::optional<IFCPrimitiveType> primitive = PrimitiveTypeOf(AttributeText(*type, kPrimitiveType)))
            return *primitive;
    throw IFCUserDataException("Value primitive base type not found");
}

bool IFCUserDataValueType::IsDerived() const
{
    return IsDerivedType(*m_element);
}

bool IFCUserDataValueType::IsComplex() const
{
    return GetPrimitiveTypeAsEnum() == IFCPrimitiveType::EComplex;
}

bool IFCUserDataValueType::HasBaseType() const
{
    return BaseOf(*m_element) != nullptr;
}

IFCUserDataValueType IFCUserDataValueType::GetBaseType() const
{
    // With no base the result refers to this same element, so a loop over the bases has to test
    // HasBaseType to come to an end.
    TiXmlElement* base = KXXMLUtils::FirstChildElement(m_element, kIFCValueType);
    return IFCUserDataValueType(base != nullptr ? *base : *m_element);
}

const TiXmlElement* IFCUserDataValueType::DefiningType(const char* name, bool isAttribute) const
{
    // The level's own setting is tested before its kind, so the innermost derived type wins: with
    // "Min" 5 on a derived type and 0 on its base, the derived type's element is returned. A
    // primitive type ends the search even if another type is nested in it. Presence alone counts,
    // so an attribute with an empty text also stops the walk.
    for (const TiXmlElement* type = m_element; type != nullptr; type = BaseOf(*type)) {
        const bool has = isAttribute ? type->Attribute(name) != nullptr
                                     : KXXMLUtils::FirstChildElement(type, name) != nullptr;
        if (has)
            return type;
        if (!IsDerivedType(*type))
            return nullptr;
    }
    return nullptr;
}

long long IFCUserDataValueType::GetIntMinValue() const
{
    return KXXMLUtils::GetAttributeLongValue(DefiningType(kMin, true), kMin, kNoIntMinValue);
}

long long IFCUserDataValueType::GetIntMaxValue() const
{
    return KXXMLUtils::GetAttributeLongValue(DefiningType(kMax, true), kMax, kNoIntMaxValue);
}

double IFCUserDataValueType::GetRealMinValue() const
{
    return KXXMLUtils::GetAttributeDoubleValue(DefiningType(kMin, true), kMin, kNoRealMinValue);
}

double IFCUserDataValueType::GetRealMaxValue() const
{
    return KXXMLUtils::GetAttributeDoubleValue(DefiningType(kMax, true), kMax, kNoRealMaxValue);
}

int IFCUserDataValueType::GetMaxLength() const
{
    return KXXMLUtils::GetAttributeIntValue(DefiningType(kMaxLength, true), kMaxLength, kNoMaxLength);
}

std::string IFCUserDataValueType::UnitText(bool unit) const
{
    const TiXmlElement* type = DefiningType(kValueUnit, false);
    // Name and unit are both taken from the level that has "ValueUnit", so a unit name is never
    // combined with the unit of another level. Past this check the child is known to exist, which
    // is why it can be dereferenced below.
    if (type == nullptr)
        return std::string();
    return unit ? AttributeText(*KXXMLUtils::FirstChildElement(type, kValueUnit), kUnit) : ChildText(*type, kValueUnit);
}

std::wstring IFCUserDataValueType::GetValueUnitName() const
{
    return KXXMLUtils::Utf8ToWchar(UnitText(false).c_str());
}

std::wstring IFCUserDataValueType::GetValueUnitUnit() const
{
    return KXXMLUtils::Utf8ToWchar(UnitText(true).c_str());
}

void IFCUserDataValueType::PossibleValues(std::vector<std::string>& values) const
{
    values.clear();
    // Stops at the first level that yields any values, so lists of different levels are never
    // mixed. Unlike DefiningType, an "AllowedValues" element without "Value" children does not end
    // the search: a derived type with such an empty list still takes its base's values.
    for (const TiXmlElement* type = m_element; type != nullptr && values.empty(); type = BaseOf(*type)) {
        const TiXmlElement* allowed = KXXMLUtils::FirstChildElement(type, kAllowedValues);
        for (const TiXmlElement* value = KXXMLUtils::FirstChildElement(allowed, kValue); value != nullptr;
             value = KXXMLUtils::NextSiblingElement(value, kValue))
            values.push_back(KXXMLUtils::GetElementTextValue(value, ""));
        if (!IsDerivedType(*type))
            break;
    }
}

void IFCUserDataValueType::GetPossibleStringValues(std::vector<std::wstring>& values) const
{
    std::vector<std::string> texts;
    PossibleValues(texts);
    values.clear();
    for (const std::string& text : texts)
        values.push_back(KXXMLUtils::Utf8ToWchar(text.c_str()));
}

bool IFCUserDataValueType::SetType(const std::wstring& ifcType, const std::wstring& primitiveType)
{
    m_element->SetAttribute(kPrimitiveType, KXXMLUtils::WcharToUtf8(primitiveType));
    // Follows the rule IfcTypeText reads by. Once the element has children, its own text is no
    // longer read as the type name, so the name has to go into the "Name" child, which is created
    // if needed.
    TiXmlElement* holder = m_element->FirstChildElement() != nullptr
        ? &UserDataXml::FindOrCreateChild(*m_element, kName)
        : m_element;
    return KXXMLUtils::SetElementTextValue(holder, ifcType);
}

void IFCUserDataValueType::ToJSON(Json::Value& out) const
{
    // The bases nest in "base", one level per type, written in a loop so that a
    // chain of any length needs no deeper stack.
    Json::Value* target = &out;
    for (IFCUserDataValueType type = *this;; type = type.GetBaseType()) {
        type.WriteOwnJson(*target);
        // This is the exit of the loop, as GetBaseType would go on returning the last type. It
        // also comes before "base" is accessed, because indexing a Json::Value creates the member
        // and the innermost type would otherwise get an empty one.
        if (!type.HasBaseType())
            break;
        target = &(*target)["base"];
    }
}

// Limits, unit and allowed values are the effective ones, not just those stored on this element: a
// derived type without "Min" over a base with "Min" 3 gets "min_value" 3, and the base's own
// object repeats it.
void IFCUserDataValueType::WriteOwnJson(Json::Value& out) const
{
    out["primitive_type"] = PrimitiveText();
    out["type"] = IfcTypeText();
    out["display_name"] = DisplayNameText();
    PutIfNotEmpty(out, "definition", ChildText(*m_element, kDefinition));
    PutIfNotEmpty(out, "unit_name", UnitText(false));
    PutIfNotEmpty(out, "unit", UnitText(true));
    std::vector<std::string> possible;
    PossibleValues(possible);
    if (!possible.empty()) {
        Json::Value& values = out["possible_values"] = Json::Value(Json::arrayValue);
        for (const std::string& value : possible)
            values.append(value);
    }
    // Limits are chosen by the resolved primitive type, so a "Min" on a string type is not
    // written, and a limit equal to its no-limit constant is left out. A derived type whose chain
    // names no primitive type throws here, after the members above were written.
    switch (GetPrimitiveTypeAsEnum()) {
    case IFCPrimitiveType::EInteger:
        if (GetIntMinValue() != kNoIntMinValue)
            out["min_value"] = Json::Int64(GetIntMinValue());
        if (GetIntMaxValue() != kNoIntMaxValue)
            out["max_value"] = Json::Int64(GetIntMaxValue());
        break;
    case IFCPrimitiveType::EReal:
        if (GetRealMinValue() != kNoRealMinValue)
            out["min_value"] = GetRealMinValue();
        if (GetRealMaxValue() != kNoRealMaxValue)
            out["max_value"] = GetRealMaxValue();
        break;
    case IFCPrimitiveType::EString:
        if (GetMaxLength() != kNoMaxLength)
            out["max_length"] = GetMaxLength();
        break;
    default:
        break;
    }
}
