/*
 * Reads and writes one property value as text, number, boolean or logical, keeping all state in
 * the XML element. Most conversions first ask GetDataType for the type declared by the enclosing
 * property, which is looked up again on each call, so a changed type takes effect at once. The
 * string readers build on StringForm and DisplayForm, the number readers on a text holder chosen
 * at construction, and the value setters on SetOwnText. Copies refer to the same element, which
 * must outlive them.
 */
#include "UserData/IFCUserDataValue.h"

#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "Config/LocalizationManager.h"
#include "Formats/KXXMLUtils.h"
#include "Library/utils.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/IFCUserDataProperty.h"
#include "UserData/UserDataNames.h"
#include "UserData/UserDataXml.h"

using namespace UserDataNames;

namespace {

// Indexed by the logical value 0, 1 or 2, so the order matters; the boolean setter uses the first
// two entries as well.
constexpr const char* kLogicalTexts[] = {"false", "true", "unknown"};
constexpr int kLogicalUnknown = 2;

// Picks the "Name" child for an enumerated value alone; for other values the number readers use
// the element's own text even if a "Name" exists. The constructor calls this once, so a "Name"
// child added later is not noticed by an existing object.
TiXmlElement* NumberHolderOf(TiXmlElement& element)
{
    if (element.ValueStr() != kEnumeratedValue)
        return &element;
    TiXmlElement* name = KXXMLUtils::FirstChildElement(&element, kName);
    return name != nullptr ? name : &element;
}

std::string Localized(LocalizedStringCode code)
{
    return LocalizationManager::Get(code);
}

} // namespace

IFCUserDataValue::IFCUserDataValue(TiXmlElement& element) : m_element(&element), m_numberHolder(NumberHolderOf(element))
{
}

IFCUserDataValueType IFCUserDataValue::GetDataType() const
{
    // Climbs to the nearest enclosing property, since the value may sit several levels below it.
    for (TiXmlNode* node = m_element->Parent(); node != nullptr; node = node->Parent()) {
        TiXmlElement* property = node->ToElement();
        if (property != nullptr && property->ValueStr() == kIFCProperty)
            return IFCUserDataProperty(*property).GetValueType(m_element->ValueStr() == kDefinedValue ? 1 : 0);
    }
    throw IFCUserDataException("Orphaned data value. (Not under IFCproperty element)");
}

std::string IFCUserDataValue::OwnText() const
{
    return KXXMLUtils::GetElementTextValue(m_element, "");
}

std::string IFCUserDataValue::NumberText() const
{
    return KXXMLUtils::GetElementTextValue(m_numberHolder, "");
}

std::string IFCUserDataValue::StringForm() const
{
    const IFCPrimitiveType primitive = GetDataType().GetPrimitiveTypeAsEnum();
    if (primitive == IFCPrimitiveType::EComplex)
        return OwnText();
    const TiXmlElement* name = KXXMLUtils::FirstChildElement(m_element, kName);
    const std::string text = KXXMLUtils::GetElementTextValue(name != nullptr ? name : m_element, "");
    if (!text.empty())
        return text;
    // GetValueAsBool accepts just "1" and "true", so this "FALSE" for an empty text reads as false
    // there.
    switch (primitive) {
    case IFCPrimitiveType::EBoolean:
    case IFCPrimitiveType::ELogical:
        return "FALSE";
    case IFCPrimitiveType::EInteger:
    case IFCPrimitiveType::EReal:
        return "0";
    default:
        return text;
    }
}

std::wstring IFCUserDataValue::GetValueAsString() const
{
    return KXXMLUtils::Utf8ToWchar(StringForm().c_str());
}

bool IFCUserDataValue::GetValueAsBool() const
{
    const std::string text = StringForm();
    return text == "1" || text == "true";
}

long long IFCUserDataValue::GetValueAsInt() const
{
    return KXXMLUtils::GetElementLongValue(m_numberHolder, 0);
}

double IFCUserDataValue::GetValueAsReal() const
{
    return KXXMLUtils::GetElementDoubleValue(m_numberHolder, 0.0);
}

int IFCUserDataValue::GetValueAsLogical() const
{
    const std::string text = NumberText();
    // The clamp works on the 64-bit number before the cast, so a large value cannot wrap around in
    // the int: 7 gives 2. DisplayForm and ToJSON use the result as an array index and rely on the
    // range 0 to 2.
    if (CUtils::IsIntegerNumber(text.c_str()))
        return static_cast<int>(std::clamp(CUtils::ToLongLong(text.c_str(), 10, 0), 0LL, 2LL));
    if (text == kLogicalTexts[1])
        return 1;
    if (text == kLogicalTexts[0])
        return 0;
    return kLogicalUnknown;
}

std::string IFCUserDataValue::DisplayForm() const
{
    const IFCPrimitiveType primitive = GetDataType().GetPrimitiveTypeAsEnum();
    if (primitive == IFCPrimitiveType::EComplex)
        return OwnText();
    const std::string displayName =
        KXXMLUtils::GetElementTextValue(KXXMLUtils::FirstChildElement(m_element, kDisplayName), "");
    if (!displayName.empty())
        return displayName;
    switch (primitive) {
    case IFCPrimitiveType::EBoolean:
        return Localized(GetValueAsBool() ? LocalizedStringCode::STR_YES : LocalizedStringCode::STR_NO);
    case IFCPrimitiveType::ELogical: {
        // Must keep the order of the logical values: 0 is no, 1 is yes, 2 is undefined.
        constexpr LocalizedStringCode kLogicalCodes[] = {
            LocalizedStringCode::STR_NO, LocalizedStringCode::STR_YES, LocalizedStringCode::STR_UNDEFINED};
        return Localized(kLogicalCodes[GetValueAsLogical()]);
    }
    default:
        return StringForm();
    }
}

std::wstring IFCUserDataValue::GetValueDisplayString() const
{
    return KXXMLUtils::Utf8ToWchar(DisplayForm().c_str());
}

std::wstring IFCUserDataValue::GetValueDefinition() const
{
    return KXXMLUtils::GetElementValue(KXXMLUtils::FirstChildElement(m_element, kDefinition), L"");
}

bool IFCUserDataValue::IsReferenced() const
{
    return KXXMLUtils::GetAttributeBoolValue(m_element, kReferenced, false);
}

long long IFCUserDataValue::GetIntMinValue() const
{
    return GetDataType().GetIntMinValue();
}

long long IFCUserDataValue::GetIntMaxValue() const
{
    return GetDataType().GetIntMaxValue();
}

double IFCUserDataValue::GetRealMinValue() const
{
    return GetDataType().GetRealMinValue();
}

double IFCUserDataValue::GetRealMaxValue() const
{
    return GetDataType().GetRealMaxValue();
}

int IFCUserDataValue::GetMaxLength() const
{
    return GetDataType().GetMaxLength();
}

IFCUserDataValue IFCUserDataValue::GetSubValue(int) const
{
    return *this;
}

// The text, number, boolean and logical setters all end here. The type is looked up before
// anything is written, so a value outside a property throws and leaves the element unchanged.
bool IFCUserDataValue::SetOwnText(const std::string& text)
{
    if (GetDataType().IsComplex())
        return false;
    return KXXMLUtils::SetElementTextValue(m_element, text, false);
}

bool IFCUserDataValue::SetValue(const std::wstring& value)
{
    return SetOwnText(KXXMLUtils::WcharToUtf8(value));
}

bool IFCUserDataValue::SetValue(double value)
{
    return SetOwnText(UserDataXml::FixedSeventeenDecimals(value));
}

bool IFCUserDataValue::SetValue(long long value)
{
    return SetOwnText(std::to_string(value));
}

bool IFCUserDataValue::SetBoolValue(bool value)
{
    return SetOwnText(value ? kLogicalTexts[1] : kLogicalTexts[0]);
}

bool IFCUserDataValue::SetLogicalValue(int value)
{
    // Numbers outside 0 and 1 are not clamped as in GetValueAsLogical: -1 and 5 are both written
    // as "unknown". This also keeps the array index in range.
    return SetOwnText(kLogicalTexts[value == 0 || value == 1 ? value : kLogicalUnknown]);
}

bool IFCUserDataValue::SetReferenced(bool referenced)
{
    // A missing attribute counts as not referenced, so clearing the mark on such an element adds
    // no attribute and returns false.
    if (IsReferenced() == referenced)
        return false;
    m_element->SetAttribute(kReferenced, referenced ? "1" : "0");
    return true;
}

void IFCUserDataValue::ToJSON(Json::Value& out) const
{
    switch (GetDataType().GetPrimitiveTypeAsEnum()) {
    case IFCPrimitiveType::EInteger:
        // The cast names the 64-bit type that Json::Value has a constructor for, which need not be
        // long long itself.
        out = Json::Int64(GetValueAsInt());
        break;
    case IFCPrimitiveType::EReal:
        out = GetValueAsReal();
        break;
    case IFCPrimitiveType::EBoolean:
        out = GetValueAsBool();
        break;
    case IFCPrimitiveType::ELogical:
        out = kLogicalTexts[GetValueAsLogical()];
        break;
    case IFCPrimitiveType::EString:
        out = StringForm();
        break;
    case IFCPrimitiveType::EComplex:
        out = OwnText();
        break;
    }
}
