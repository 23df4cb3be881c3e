// The exports over the IFC property model: the IfcProperties block and its set,
// property, value and value-type views. Every view is made new for the call and
// freed by its family's delete; it points into its document.
#include <json/value.h>

#include "Flat/FlatBorder.h"
#include "UserData/IFCUserData.h"
#include "UserData/IFCUserDataProperty.h"
#include "UserData/IFCUserDataPropertySet.h"
#include "UserData/IFCUserDataValue.h"
#include "UserData/IFCUserDataValueType.h"

namespace {

// A text read of the object behind the handle; null for a null handle.
template <typename Object, typename Handle>
KXString TextOf(const char* exportName, Handle* handle, std::wstring (Object::*read)() const)
{
    // Object is deduced from the member pointer, so callers don't name the class; for an inherited
    // getter the deduced class is the base that declares it. Only a const getter without arguments
    // that returns std::wstring by value fits the parameter. KXString(nullptr) gives the failure
    // value the same type as the text, which a bare nullptr would not have. The caller frees a
    // returned text with KXString_Free.
    return Flat::OnHandle<Object>(exportName, handle, KXString(nullptr),
        [read](Object& object) { return Flat::NewKXString((object.*read)()); });
}

// The object's JSON form as the flat interface hands JSON out.
template <typename Object, typename Handle>
KXString JsonOf(const char* exportName, Handle* handle)
{
    // The object writes itself into a fresh Json::Value, which is turned into text and then copied
    // into a KXString. All three steps run inside the OnHandle body, so an exception from ToJSON
    // or from the text conversion is raised behind the border and not in the host's frame.
    return Flat::OnHandle<Object>(exportName, handle, KXString(nullptr), [](Object& object) {
        Json::Value json;
        object.ToJSON(json);
        return Flat::NewKXString(Flat::JsonText(json));
    });
}

// A new view of what the body returns by value, for the host to free.
template <typename Object, typename ViewHandle, typename Handle, typename Body>
ViewHandle* ViewOf(const char* exportName, Handle* handle, Body&& body)
{
    // Capturing by reference is enough because OnHandle has to run the lambda before it can return
    // the handle. ViewHandle is named by the caller and cannot be deduced, so it must be the
    // handle type whose delete export destroys the class that the body returns.
    return Flat::OnHandle<Object>(exportName, handle, static_cast<ViewHandle*>(nullptr), [&](Object& object) {
        // Plain auto drops any reference or const, so view is a local object of the getter's own
        // class.
        auto view = body(object);
        // The local view ends with this lambda, so a heap copy of exactly its type is what the
        // host receives. There is no test for an empty view: whatever the getter returns becomes a
        // handle that the host must delete, and null comes from the failure value given to
        // OnHandle.
        return Flat::HandleOf<ViewHandle>(new decltype(view)(view));
    });
}

// Runs the body on the object behind the handle for results that need no new allocation: counts,
// flags, numbers and the answers of setters. Object must be named by the caller, while Result is
// deduced from the failure argument alone. The type of that argument therefore fixes the return
// type, and the body's result is converted to it.
template <typename Object, typename Handle, typename Result, typename Body>
Result Read(const char* exportName, Handle* handle, Result failure, Body&& body)
{
    return Flat::OnHandle<Object>(exportName, handle, failure, body);
}

} // namespace

// C linkage and visibility come from the prototype in the flat header. The parameter types here
// must match it exactly, since a definition with other parameters would be a separate C++ overload
// and not the exported function.
KXIfcData* IFCUserData_Create(void)
{
    // There is no handle to check yet, so this uses Guard directly instead of OnHandle. The typed
    // null is what the host gets if the constructor or the allocation throws.
    return Flat::Guard("IFCUserData_Create", static_cast<KXIfcData*>(nullptr),
        []() { return Flat::HandleOf<KXIfcData>(new IFCUserData()); });
}

// The class named in DeleteHandle must be the one created with new for this handle type: here
// IFCUserData, as in IFCUserData_Create. The same pairing holds for the delete exports of the four
// view families below.
void IFCUserData_Delete(KXIfcData* data)
{
    Flat::DeleteHandle<IFCUserData>("IFCUserData_Delete", data);
}

int IFCUserData_GetPropertySetsCount(KXIfcData* data)
{
    // A failure answers -1, so the host can tell it from a block that has 0 sets.
    return Read<IFCUserData>("IFCUserData_GetPropertySetsCount", data, Flat::FailedInt,
        [](IFCUserData& ifc) { return ifc.GetPropertySetsCount(); });
}

KXIfcPropertySet* IFCUserData_GetPropertySet(KXIfcData* data, int index)
{
    // The index is passed on as it is; the lambda captures it by value. Each call makes another
    // view, so asking twice for index 0 gives two handles and needs two calls of
    // IFCUserDataPropertySet_Delete.
    return ViewOf<IFCUserData, KXIfcPropertySet>("IFCUserData_GetPropertySet", data,
        [index](IFCUserData& ifc) { return ifc.GetPropertySet(index); });
}

KXIfcPropertySet* IFCUserData_GetPropertySetByName(KXIfcData* data, const char16_t* name)
{
    // The name is converted inside the lambda, so a conversion that throws is handled like any
    // other failure of the export. The wide string also selects the by-name overload of
    // GetPropertySet over the one that takes an index.
    return ViewOf<IFCUserData, KXIfcPropertySet>("IFCUserData_GetPropertySetByName", data,
        [name](IFCUserData& ifc) { return ifc.GetPropertySet(Flat::WideOf(name)); });
}

bool IFCUserData_HasProperty(KXIfcData* data, const char16_t* setName, const char16_t* name)
{
    // False is also the failure value, so the host cannot tell an absent property from a null
    // handle by the result alone; only the log and the exception handler show the difference.
    return Read<IFCUserData>("IFCUserData_HasProperty", data, false, [setName, name](IFCUserData& ifc) {
        return ifc.HasProperty(Flat::WideOf(setName), Flat::WideOf(name));
    });
}

KXString IFCUserData_ToJSON(KXIfcData* data)
{
    return JsonOf<IFCUserData>("IFCUserData_ToJSON", data);
}

void IFCUserDataPropertySet_Delete(KXIfcPropertySet* set)
{
    Flat::DeleteHandle<IFCUserDataPropertySet>("IFCUserDataPropertySet_Delete", set);
}

KXString IFCUserDataPropertySet_GetName(KXIfcPropertySet* set)
{
    return TextOf("IFCUserDataPropertySet_GetName", set, &IFCUserDataPropertySet::GetPropertySetName);
}

KXString IFCUserDataPropertySet_GetDisplayName(KXIfcPropertySet* set)
{
    return TextOf("IFCUserDataPropertySet_GetDisplayName", set, &IFCUserDataPropertySet::GetPropertySetDisplayName);
}

int IFCUserDataPropertySet_GetPropertiesCount(KXIfcPropertySet* set)
{
    return Read<IFCUserDataPropertySet>("IFCUserDataPropertySet_GetPropertiesCount", set, Flat::FailedInt,
        [](IFCUserDataPropertySet& found) { return found.GetPropertiesCount(); });
}

KXIfcProperty* IFCUserDataPropertySet_GetProperty(KXIfcPropertySet* set, int index)
{
    // The result belongs to another family than the handle passed in: the set is freed by
    // IFCUserDataPropertySet_Delete, the property by IFCUserDataProperty_Delete.
    return ViewOf<IFCUserDataPropertySet, KXIfcProperty>("IFCUserDataPropertySet_GetProperty", set,
        [index](IFCUserDataPropertySet& found) { return found.GetProperty(index); });
}

KXIfcProperty* IFCUserDataPropertySet_GetPropertyByName(KXIfcPropertySet* set, const char16_t* name)
{
    return ViewOf<IFCUserDataPropertySet, KXIfcProperty>("IFCUserDataPropertySet_GetPropertyByName", set,
        [name](IFCUserDataPropertySet& found) { return found.GetProperty(Flat::WideOf(name)); });
}

bool IFCUserDataPropertySet_HasProperty(KXIfcPropertySet* set, const char16_t* name)
{
    return Read<IFCUserDataPropertySet>("IFCUserDataPropertySet_HasProperty", set, false,
        [name](IFCUserDataPropertySet& found) { return found.HasProperty(Flat::WideOf(name)); });
}

bool IFCUserDataPropertySet_IsApplicableOnEntity(KXIfcPropertySet* set, const char16_t* entity)
{
    return Read<IFCUserDataPropertySet>("IFCUserDataPropertySet_IsApplicableOnEntity", set, false,
        [entity](IFCUserDataPropertySet& found) { return found.IsApplicableOnEntity(Flat::WideOf(entity)); });
}

KXString IFCUserDataPropertySet_ToJSON(KXIfcPropertySet* set)
{
    return JsonOf<IFCUserDataPropertySet>("IFCUserDataPropertySet_ToJSON", set);
}

void IFCUserDataProperty_Delete(KXIfcProperty* property)
{
    Flat::DeleteHandle<IFCUserDataProperty>("IFCUserDataProperty_Delete", property);
}

KXString IFCUserDataProperty_GetName(KXIfcProperty* property)
{
    return TextOf("IFCUserDataProperty_GetName", property, &IFCUserDataProperty::GetPropertyName);
}

KXString IFCUserDataProperty_GetDisplayName(KXIfcProperty* property)
{
    return TextOf("IFCUserDataProperty_GetDisplayName", property, &IFCUserDataProperty::GetPropertyDisplayName);
}

KXString IFCUserDataProperty_GetDescription(KXIfcProperty* property)
{
    return TextOf("IFCUserDataProperty_GetDescription", property, &IFCUserDataProperty::GetPropertyDescription);
}

int IFCUserDataProperty_GetTypeEnum(KXIfcProperty* property)
{
    // The enumeration crosses as its plain number, for example 4 for a table. Since 0 already
    // means a single value, a failure has to be -1 and not 0.
    return Read<IFCUserDataProperty>("IFCUserDataProperty_GetTypeEnum", property, Flat::FailedInt,
        [](IFCUserDataProperty& found) { return static_cast<int>(found.GetPropertyTypeEnum()); });
}

bool IFCUserDataProperty_SetPropertyType(KXIfcProperty* property, int type)
{
    // Takes the same numbers that IFCUserDataProperty_GetTypeEnum gives out. The cast alters
    // nothing, and the answer of the model's SetPropertyType goes back to the host unchanged.
    return Read<IFCUserDataProperty>("IFCUserDataProperty_SetPropertyType", property, false,
        [type](IFCUserDataProperty& found) { return found.SetPropertyType(static_cast<IFCPropertyType>(type)); });
}

bool IFCUserDataProperty_IsCustom(KXIfcProperty* property)
{
    return Read<IFCUserDataProperty>("IFCUserDataProperty_IsCustom", property, false,
        [](IFCUserDataProperty& found) { return found.IsCustom(); });
}

int IFCUserDataProperty_GetValuesCount(KXIfcProperty* property)
{
    return Read<IFCUserDataProperty>("IFCUserDataProperty_GetValuesCount", property, Flat::FailedInt,
        [](IFCUserDataProperty& found) { return found.GetValuesCount(); });
}

KXIfcValue* IFCUserDataProperty_GetValue(KXIfcProperty* property, int index, int column)
{
    // Both numbers reach the model in this order, index first and then column.
    // IFCUserDataProperty_GetValueType takes only the column.
    return ViewOf<IFCUserDataProperty, KXIfcValue>("IFCUserDataProperty_GetValue", property,
        [index, column](IFCUserDataProperty& found) { return found.GetValue(index, column); });
}

KXIfcValueType* IFCUserDataProperty_GetValueType(KXIfcProperty* property, int column)
{
    return ViewOf<IFCUserDataProperty, KXIfcValueType>("IFCUserDataProperty_GetValueType", property,
        [column](IFCUserDataProperty& found) { return found.GetValueType(column); });
}

KXString IFCUserDataProperty_GetValueAsString(KXIfcProperty* property)
{
    return TextOf("IFCUserDataProperty_GetValueAsString", property, &IFCUserDataProperty::GetValueAsString);
}

KXString IFCUserDataProperty_GetValueAsDisplayString(KXIfcProperty* property)
{
    return TextOf("IFCUserDataProperty_GetValueAsDisplayString", property,
        &IFCUserDataProperty::GetValueDisplayString);
}

KXString IFCUserDataProperty_ToJSON(KXIfcProperty* property)
{
    return JsonOf<IFCUserDataProperty>("IFCUserDataProperty_ToJSON", property);
}

void IFCUserDataValue_Delete(KXIfcValue* value)
{
    Flat::DeleteHandle<IFCUserDataValue>("IFCUserDataValue_Delete", value);
}

KXString IFCUserDataValue_GetAsString(KXIfcValue* value)
{
    return TextOf("IFCUserDataValue_GetAsString", value, &IFCUserDataValue::GetValueAsString);
}

KXString IFCUserDataValue_GetAsDisplayString(KXIfcValue* value)
{
    return TextOf("IFCUserDataValue_GetAsDisplayString", value, &IFCUserDataValue::GetValueDisplayString);
}

KXString IFCUserDataValue_GetDefinition(KXIfcValue* value)
{
    return TextOf("IFCUserDataValue_GetDefinition", value, &IFCUserDataValue::GetValueDefinition);
}

int64_t IFCUserDataValue_GetAsInt(KXIfcValue* value)
{
    // The failure value is written int64_t{0} because it sets the return type of Read. A plain 0
    // would make that int, and a value such as 5000000000 would come back as 705032704.
    return Read<IFCUserDataValue>("IFCUserDataValue_GetAsInt", value, int64_t{0},
        [](IFCUserDataValue& found) { return static_cast<int64_t>(found.GetValueAsInt()); });
}

double IFCUserDataValue_GetAsReal(KXIfcValue* value)
{
    // Here too the literal decides the type: with 0 in place of 0.0 the result would pass through
    // int and 2.75 would arrive as 2.
    return Read<IFCUserDataValue>("IFCUserDataValue_GetAsReal", value, 0.0,
        [](IFCUserDataValue& found) { return found.GetValueAsReal(); });
}

bool IFCUserDataValue_GetAsBool(KXIfcValue* value)
{
    return Read<IFCUserDataValue>("IFCUserDataValue_GetAsBool", value, false,
        [](IFCUserDataValue& found) { return found.GetValueAsBool(); });
}

int IFCUserDataValue_GetAsLogical(KXIfcValue* value)
{
    // As a value read, this answers 0 on failure, unlike the counts and enumerations, which answer
    // -1.
    return Read<IFCUserDataValue>("IFCUserDataValue_GetAsLogical", value, 0,
        [](IFCUserDataValue& found) { return found.GetValueAsLogical(); });
}

bool IFCUserDataValue_IsReferenced(KXIfcValue* value)
{
    return Read<IFCUserDataValue>("IFCUserDataValue_IsReferenced", value, false,
        [](IFCUserDataValue& found) { return found.IsReferenced(); });
}

KXIfcValueType* IFCUserDataValue_GetDataType(KXIfcValue* value)
{
    // The result is a value-type view, so the host frees it with IFCUserDataValueType_Delete and
    // not with the delete of the value it came from.
    return ViewOf<IFCUserDataValue, KXIfcValueType>("IFCUserDataValue_GetDataType", value,
        [](IFCUserDataValue& found) { return found.GetDataType(); });
}

KXIfcValue* IFCUserDataValue_GetSubValue(KXIfcValue* value, int index)
{
    // A sub-value is a view of the same family as its parent but a separate handle, so each one
    // needs its own IFCUserDataValue_Delete.
    return ViewOf<IFCUserDataValue, KXIfcValue>("IFCUserDataValue_GetSubValue", value,
        [index](IFCUserDataValue& found) { return found.GetSubValue(index); });
}

bool IFCUserDataValue_SetValue(KXIfcValue* value, const char16_t* text)
{
    return Read<IFCUserDataValue>("IFCUserDataValue_SetValue", value, false,
        [text](IFCUserDataValue& found) { return found.SetValue(Flat::WideOf(text)); });
}

bool IFCUserDataValue_SetIntValue(KXIfcValue* value, int64_t number)
{
    // On 64-bit Linux int64_t is long, a type distinct from long long. The cast makes the argument
    // an exact long long, so the choice among the SetValue overloads for text, integer and real
    // does not hang on an implicit conversion.
    return Read<IFCUserDataValue>("IFCUserDataValue_SetIntValue", value, false,
        [number](IFCUserDataValue& found) { return found.SetValue(static_cast<long long>(number)); });
}

bool IFCUserDataValue_SetDoubleValue(KXIfcValue* value, double number)
{
    return Read<IFCUserDataValue>("IFCUserDataValue_SetDoubleValue", value, false,
        [number](IFCUserDataValue& found) { return found.SetValue(number); });
}

bool IFCUserDataValue_SetBoolValue(KXIfcValue* value, int flag)
{
    // The flag crosses as an int and any nonzero number counts as true: 1, 2 and -1 all set true,
    // only 0 sets false.
    return Read<IFCUserDataValue>("IFCUserDataValue_SetBoolValue", value, false,
        [flag](IFCUserDataValue& found) { return found.SetBoolValue(flag != 0); });
}

bool IFCUserDataValue_SetLogicalValue(KXIfcValue* value, int logical)
{
    // Unlike the flag of IFCUserDataValue_SetBoolValue, the number is not reduced to two states
    // but handed to the model unchanged.
    return Read<IFCUserDataValue>("IFCUserDataValue_SetLogicalValue", value, false,
        [logical](IFCUserDataValue& found) { return found.SetLogicalValue(logical); });
}

KXString IFCUserDataValue_ToJSON(KXIfcValue* value)
{
    return JsonOf<IFCUserDataValue>("IFCUserDataValue_ToJSON", value);
}

void IFCUserDataValueType_Delete(KXIfcValueType* type)
{
    Flat::DeleteHandle<IFCUserDataValueType>("IFCUserDataValueType_Delete", type);
}

KXString IFCUserDataValueType_GetIfcType(KXIfcValueType* type)
{
    return TextOf("IFCUserDataValueType_GetIfcType", type, &IFCUserDataValueType::GetIFCType);
}

KXString IFCUserDataValueType_GetDisplayName(KXIfcValueType* type)
{
    return TextOf("IFCUserDataValueType_GetDisplayName", type, &IFCUserDataValueType::GetDisplayName);
}

KXString IFCUserDataValueType_GetDefinition(KXIfcValueType* type)
{
    return TextOf("IFCUserDataValueType_GetDefinition", type, &IFCUserDataValueType::GetDefinition);
}

KXString IFCUserDataValueType_GetUnit(KXIfcValueType* type)
{
    return TextOf("IFCUserDataValueType_GetUnit", type, &IFCUserDataValueType::GetValueUnitUnit);
}

KXString IFCUserDataValueType_GetUnitName(KXIfcValueType* type)
{
    return TextOf("IFCUserDataValueType_GetUnitName", type, &IFCUserDataValueType::GetValueUnitName);
}

int IFCUserDataValueType_GetPrimitiveTypeEnum(KXIfcValueType* type)
{
    // Primitive types have their own numbering, separate from the property types: 4 is a string
    // here but a table in IFCUserDataProperty_GetTypeEnum. 0 stands for integer, so failure is
    // again -1.
    return Read<IFCUserDataValueType>("IFCUserDataValueType_GetPrimitiveTypeEnum", type, Flat::FailedInt,
        [](IFCUserDataValueType& found) { return static_cast<int>(found.GetPrimitiveTypeAsEnum()); });
}

bool IFCUserDataValueType_HasBaseType(KXIfcValueType* type)
{
    return Read<IFCUserDataValueType>("IFCUserDataValueType_HasBaseType", type, false,
        [](IFCUserDataValueType& found) { return found.HasBaseType(); });
}

KXIfcValueType* IFCUserDataValueType_GetBaseType(KXIfcValueType* type)
{
    // Each step up the chain of base types makes a new handle. A host that climbs two levels holds
    // three handles, the starting one included, and deletes each of them.
    return ViewOf<IFCUserDataValueType, KXIfcValueType>("IFCUserDataValueType_GetBaseType", type,
        [](IFCUserDataValueType& found) { return found.GetBaseType(); });
}

bool IFCUserDataValueType_IsDerived(KXIfcValueType* type)
{
    return Read<IFCUserDataValueType>("IFCUserDataValueType_IsDerived", type, false,
        [](IFCUserDataValueType& found) { return found.IsDerived(); });
}

int IFCUserDataValueType_GetComplexComponentsCount(KXIfcValueType* type)
{
    return Read<IFCUserDataValueType>("IFCUserDataValueType_GetComplexComponentsCount", type, Flat::FailedInt,
        [](IFCUserDataValueType&) { return 1; });
}

bool IFCUserDataValueType_SetType(KXIfcValueType* type, const char16_t* ifcType, const char16_t* primitiveType)
{
    return Read<IFCUserDataValueType>("IFCUserDataValueType_SetType", type, false,
        [ifcType, primitiveType](IFCUserDataValueType& found) {
            // Both arguments are text, so swapping them would still compile; the IFC type comes
            // first. The primitive type goes in as text although
            // IFCUserDataValueType_GetPrimitiveTypeEnum reads it out as a number, so that number
            // cannot be passed back here.
            return found.SetType(Flat::WideOf(ifcType), Flat::WideOf(primitiveType));
        });
}

KXString IFCUserDataValueType_ToJSON(KXIfcValueType* type)
{
    return JsonOf<IFCUserDataValueType>("IFCUserDataValueType_ToJSON", type);
}
