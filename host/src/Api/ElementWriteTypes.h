#pragma once
// Records for writing whole elements: the defaults of a type with the record that
// goes with an opening (ACAPI_Element_GetDefaultsExt), creation
// (ACAPI_Element_CreateExt), a change that takes the whole record
// (ACAPI_Element_ChangeExt), one value of a library-part parameter list being
// edited ('CHGP', between 'OPAR' and 'CPAR'), the fix-point codes of openings and
// the creation of solid-element links (ACAPI_Element_SolidLink_Create).
#include "Api/ElementTypes.h"
#include "GS/GSTypes.h"

namespace Host {

// Where an opening is anchored along its owner.
enum OpeningFixPoint : UInt16 { FixPointCenter = 0, FixPointEnd = 1, FixPointBegin = 0xFFFF };

// The sub-elements that go with an opening: its marker.
enum SubElementFlag : GSFlags { SubElementMarker = 0x1 };

// ACAPI_Element_ChangeExt: with memo mask 0 the memo's parts that it holds are
// taken (its parameters when it has a parameter list).
constexpr UInt64 MemoTakeHeld = 0;

} // namespace Host

// The record that goes with an opening: which sub-elements (`flags`), and the
// marker's own record and memo. The memo's handles are the caller's to dispose of.
struct API_SubElement {
    GSFlags flags = 0;
    API_Element subElem;
    API_ElementMemo memo;
};

namespace Host {

// One value of the parameter list being edited: the parameter's name, the row and
// column (from 1; a scalar is 1, 1), and the number or, for a text parameter, the text.
struct ChangeParamRecord {
    char name[64] = {};
    Int32 index1 = 0;
    Int32 index2 = 0;
    double value = 0.0;
    char16_t text[256] = {};
};

} // namespace Host

// ACAPI_Goodies: 'CHGP' changes one value of the list that 'OPAR' opened (par1:
// const Host::ChangeParamRecord*): APIERR_BADNAME for a name the list does not
// have, APIERR_BADINDEX for a row or column outside it, APIERR_GENERAL when no
// list is open. 'GPAR' also answers the list's array numbers (par2: double***)
// and texts (par3: char16_t***) when asked.
constexpr GSType APIAny_ChangeAParameterID = FourCharCode("CHGP");
