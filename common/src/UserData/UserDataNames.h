/*
 * Gives code that reads and code that writes user-data documents one spelling of each name, as
 * compile-time constants. UserDataXml, for example, takes the child that identifies an element
 * from here. Changing a string changes the stored format: elements saved under the old spelling
 * are no longer found.
 */
#pragma once
// The library's one table of element and attribute names of the user-data
// document and of the IFC property model inside it. Names are exact and
// case-sensitive.
namespace UserDataNames {

// The user-data document.
inline constexpr char kKorvexUserData[] = "KorvexUserData";
// An inline array is one object for the whole program, and its size counts the terminator: 11
// bytes here for 10 letters.
inline constexpr char kProperties[] = "Properties";
inline constexpr char kCustomProperties[] = "CustomProperties";
// Starts in lower case, unlike the other names in this table; an exact match depends on it.
inline constexpr char kVersion[] = "version";
inline constexpr char kUnique[] = "Unique";
inline constexpr char kMultiple[] = "Multiple";

// The IFC property model, in the table's order.
inline constexpr char kIFCEntities[] = "IFCEntities";
inline constexpr char kIFCEntity[] = "IFCEntity";
inline constexpr char kIFCProperty[] = "IFCProperty";
inline constexpr char kIFCPropertySet[] = "IFCPropertySet";
// UserDataXml compares the text of this child when it looks for an element by name.
inline constexpr char kName[] = "Name";
inline constexpr char kDisplayName[] = "DisplayName";
inline constexpr char kDefinition[] = "Definition";
inline constexpr char kDescription[] = "Description";
inline constexpr char kIFCValueType[] = "IFCValueType";
inline constexpr char kPrimitiveType[] = "PrimitiveType";
inline constexpr char kUpdated[] = "Updated";
// This name and the next differ only in "Defining" and "Defined"; swapping the constants still
// compiles.
inline constexpr char kIFCDefiningValueType[] = "IFCDefiningValueType";
inline constexpr char kIFCDefinedValueType[] = "IFCDefinedValueType";
inline constexpr char kNominalValue[] = "NominalValue";
inline constexpr char kReferenceValue[] = "ReferenceValue";
inline constexpr char kLowerBoundValue[] = "LowerBoundValue";
inline constexpr char kUpperBoundValue[] = "UpperBoundValue";
inline constexpr char kListValue[] = "ListValue";
inline constexpr char kEnumerationValue[] = "EnumerationValue";
inline constexpr char kDefiningValue[] = "DefiningValue";
inline constexpr char kDefinedValue[] = "DefinedValue";
inline constexpr char kTableValue[] = "TableValue";
inline constexpr char kMin[] = "Min";
inline constexpr char kMax[] = "Max";
inline constexpr char kMaxLength[] = "MaxLength";
inline constexpr char kValueUnit[] = "ValueUnit";
inline constexpr char kUnit[] = "Unit";
inline constexpr char kReferenced[] = "Referenced";
inline constexpr char kBoundedValue[] = "BoundedValue";
// Not the same name as "EnumerationValue" above; the two are separate entries.
inline constexpr char kEnumeratedValue[] = "EnumeratedValue";
inline constexpr char kAllowedValues[] = "AllowedValues";
inline constexpr char kValue[] = "Value";
inline constexpr char kCustom[] = "Custom";
inline constexpr char kAttributes[] = "Attributes";

} // namespace UserDataNames
