#pragma once
// The host services that the add-ons' small utilities call by selector: a menu
// item's flags ('GMIF', 'SMIF'), interactive point input with rubber lines drawn
// as its feedback ('DRLI'), and the selection-entry kind of an element type
// ('ET2N', the reverse of 'NTOE').
#include "Api/Geometry.h"
#include "GS/GSTypes.h"

namespace Host {

// ACAPI_Environment: par1 the item (const MenuItemRef*), par2 its flags (GSFlags*),
// read or written. APIERR_BADID for a menu the caller did not register,
// APIERR_BADINDEX for an item it does not have.
constexpr GSType APIEnv_GetMenuItemFlagsID = FourCharCode("GMIF");
constexpr GSType APIEnv_SetMenuItemFlagsID = FourCharCode("SMIF");

// A menu item: the menu's string-list id and the item's index from 1.
struct MenuItemRef {
    Int16 menuResId = 0;
    Int32 itemIndex = 0;
};

// Menu item flags: a disabled item is greyed out.
enum MenuItemFlag : GSFlags { MenuItemDisabled = 0x1 };

// ACAPI_Environment: par1 the point input (PointInput*). The host asks the person
// for a point: NoError with the point, APIERR_CANCEL when they cancel. While the
// cursor moves the host calls the record's feedback with the cursor's point.
constexpr GSType APIIo_GetPointID = FourCharCode("GPNT");
// ACAPI_Environment, only from the feedback of a point input: par1 the rubber
// line to draw (const RubberLine*); APIERR_REFUSEDCMD at any other time.
constexpr GSType APIIo_DrawRubberLineID = FourCharCode("DRLI");

using PointFeedback = GSErrCode (*)(const Coord3& cursor);

struct PointInput {
    // The prompt, in the host's default code page, NUL-terminated.
    char prompt[256] = {};
    // The cursor's form in each of its eight states; passed through as given.
    Int16 cursorForms[8] = {};
    PointFeedback feedback = nullptr;
    // The point picked.
    Coord3 point;
};

struct RubberLine {
    Coord3 begin;
    Coord3 end;
    Int32 mode = 0;
};

// ACAPI_Goodies: par1 an element type (const Int32*), par2 receives its
// selection-entry kind (Int32*); APIERR_BADPARS for a type that is no element kind.
constexpr GSType APIAny_ElemTypeToNeigID = FourCharCode("ET2N");

} // namespace Host
