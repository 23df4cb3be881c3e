#pragma once
// The active library list of the project: its records and the selectors that
// read it ('GLIB'), set it ('SLIB') and reload the libraries ('RLIB').
#include "GS/GSTypes.h"
#include "GS/UniString.h"
#include "IO/Location.h"

// One library of the list: its folder, its name, its kind and whether it is read-only.
struct API_LibraryInfo {
    IO::Location location;
    GS::UniString name;
    Int32 libraryType = 1;
    bool readOnly = true;
};

// ACAPI_Environment: par1 is a GS::Array<API_LibraryInfo>*, filled ('GLIB') or taken ('SLIB').
constexpr GSType APIEnv_GetLibrariesID = FourCharCode("GLIB");
constexpr GSType APIEnv_SetLibrariesID = FourCharCode("SLIB");
// ACAPI_Automate: reloads the libraries of the list; no arguments.
constexpr GSType APIDo_ReloadLibrariesID = FourCharCode("RLIB");
