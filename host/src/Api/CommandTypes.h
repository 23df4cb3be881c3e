#pragma once
// Add-on commands, menus and event-loop calls: the records the host and the
// add-ons exchange for them.
#include "GS/GSTypes.h"

namespace Host {

// Names an add-on: the developer id and the add-on's own id (its 'MDID' resource).
struct ModuleId {
    UInt32 developerId = 0;
    UInt32 localId = 0;
    bool operator==(const ModuleId& other) const = default;
    auto operator<=>(const ModuleId& other) const = default;
};

// Runs one add-on command: the parameter list (may be null), the caller's result
// block (may be null; its capacity is GS::GetPtrSize) and the silent flag.
using ModulCommandHandler = GSErrCode (*)(GSHandle parameters, GSPtr result, bool silent);

// An event-loop call's answer, delivered on the main thread after the call ran.
using EventLoopCallDone = void (*)(GSErrCode result);

// Entry kinds of a command parameter list.
enum ParameterKind : Int32 { TextEntry = 1, IntegerEntry = 2, DoubleEntry = 3 };

// One entry of a command parameter list. To add one ('PLCA'), fill name, kind and
// value; the host copies the texts. To read one ('GCLP'), give the name, or a
// null name and the 1-based index; the host fills the rest, and its texts stay
// valid while the list lives.
struct CommandParameter {
    Int32 index = 0;
    const char* name = nullptr;
    Int32 kind = 0; // ParameterKind
    Int32 intValue = 0;
    double doubleValue = 0.0;
    const char* text = nullptr;
};

// A menu command: the menu's string-list id and the item's index (from 1).
struct MenuParams {
    Int16 menuResId = 0;
    Int32 itemIndex = 0;
};

using MenuCommandHandler = GSErrCode (*)(const MenuParams* params);

} // namespace Host

// Selectors of the goodies group for command parameter lists.
constexpr GSType APIAny_GetMDCLParameterNumID = FourCharCode("NCLP");
constexpr GSType APIAny_GetMDCLParameterID = FourCharCode("GCLP");
