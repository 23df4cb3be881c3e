#pragma once
// The localised text of a key as a host string, for the dialogs of both add-ons.
#include "Config/LocalizedStringCode.h"
#include "GS/UniString.h"

GS::UniString GetLocalizedUniString(LocalizedStringCode code);
