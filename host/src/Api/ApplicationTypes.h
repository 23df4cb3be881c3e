#pragma once
// What the host tells an add-on about itself and its folders: the application's
// kind, version and language (Host_GetApplicationInfo), the path of a special
// folder by number (Host_GetSpecialFolder), and the preferences it keeps for the
// add-on (ACAPI_GetPreferences).
#include "GS/GSTypes.h"

namespace Host {

// The kind of application that runs the add-on: the full program, or a viewer
// engine built on it.
constexpr Int32 ApplicationFull = 1;
constexpr Int32 ApplicationEngine = 2;

struct ApplicationInfo {
    Int32 kind = ApplicationFull;
    Int32 mainVersion = 0;
    Int32 releaseVersion = 0;
    Int32 buildNumber = 0;
    // Byte texts in the host's default code page, NUL-terminated.
    char language[32] = {};
    char partnerId[32] = {};
};

// The special folder whose temporary files the add-ons' web pages manage.
constexpr Int32 SpecialFolderAddonTemporary = 7;

} // namespace Host
