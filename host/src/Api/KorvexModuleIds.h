#pragma once
// The module ids of the Korvex add-ons as the host registered them: both share
// the maker's developer id; each has a local id of its own. The add-ons' 'MDID'
// resources hold the same values, and the host stand-in's fake base add-on
// answers under the base add-on's id.
#include "Api/CommandTypes.h"

namespace KorvexIds {

constexpr UInt32 DeveloperId = 1263489624;
constexpr UInt32 ToolsLocalId = 1;
constexpr UInt32 BaseLocalId = 2;

constexpr Host::ModuleId Tools{DeveloperId, ToolsLocalId};
constexpr Host::ModuleId Base{DeveloperId, BaseLocalId};

} // namespace KorvexIds
