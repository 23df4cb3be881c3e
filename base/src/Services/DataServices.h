#pragma once
// The add-on commands that serve the calling add-ons (handlers of the host's
// add-on command call): identity ('KXC0'), element data ('KXC1'), attribute data
// ('KXC2'), keep in memory ('KXC3'), module data ('KXC4'), ping ('KXC5') and the
// ETICS library ('KXC6'). Every handler except those of 'KXC0' and 'KXC6' first
// pins the add-on in memory. Set operations call the host only once all their
// entries were read with the right types, so a failure stores nothing.
#include "GS/GSTypes.h"

namespace KorvexBase {

GSErrCode HandleAddonInfoCommand(GSHandle parameters, GSPtr result, bool silent);
GSErrCode HandleElementDataCommand(GSHandle parameters, GSPtr result, bool silent);
GSErrCode HandleAttributeDataCommand(GSHandle parameters, GSPtr result, bool silent);
GSErrCode HandleKeepInMemoryCommand(GSHandle parameters, GSPtr result, bool silent);
GSErrCode HandleModuleDataCommand(GSHandle parameters, GSPtr result, bool silent);
GSErrCode HandlePingCommand(GSHandle parameters, GSPtr result, bool silent);
GSErrCode ConnectEticsLibrary(GSHandle parameters, GSPtr result, bool silent);
// Until the ETICS services are built: pins the add-on and answers 0.
GSErrCode HandleEticsCommand(GSHandle parameters, GSPtr result, bool silent);

} // namespace KorvexBase
