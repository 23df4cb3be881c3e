/*
 * Converts a shell's type and the members it shares with roofs to and from JSON, and sets the
 * links inside a new shell record.
 */
#include "Elements/TShellInfo.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

namespace {

// The index is the ShellType value: ERuled (2) pairs with "ruled". A new type needs its text here
// and a larger count.
const char* const kShellTypeTexts[] = {"extruded", "revolved", "ruled"};
constexpr ElementJson::EnumTexts kShellTypes{kShellTypeTexts, 3};

} // namespace

void TShellAttributesHolder::ToJson(Json::Value& out) const
{
    out["shell_type"] = kShellTypes.Text(shell_type, "invalid shell type");
    WriteShellBase(out);
}

void TShellAttributesHolder::FromJson(const Json::Value& in)
{
    ReadShellBase(in);
    ElementJson::ReadEnum(in, "shell_type", kShellTypes, EExtruded, shell_type);
}

TShellInfo::TShellInfo(const TStringId& id) : TElementInfoOf(id, EElementShell)
{
    placement.placement_link = &placement;
    quantities.layers_link = &quantities;
}
