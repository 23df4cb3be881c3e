#pragma once
// Connecting folders to the host's active library list: the ETICS library that
// ships beside the add-on ('KXC6') and other folders (texture folders).
#include <string>
#include <vector>

#include "GS/GSTypes.h"
#include "GS/UniString.h"

namespace KorvexBase {

inline const GS::UniString kEticsLibraryName = GS::UniString::FromUtf8("KorvexCommon");

// The folder "ETICS" inside the add-on's own folder (UTF-8 path).
std::string EticsFolder();

// Adds each folder under its name (library type 1, read-only) unless the list
// has a library of that location already (then only with `force`), and sets the
// list; when nothing was added, or no name was given, the libraries are reloaded.
// A failure to read the list writes "Error in APIEnv_GetLibrariesID" to the report
// window and is answered at once; a later failure writes "Cannot connect
// libraries." there; success writes
// "OK lib is connected." to the debug output. Answers the host's result.
GSErrCode ConnectLibraries(const std::vector<std::string>& folders, const std::vector<GS::UniString>& names, bool force);

} // namespace KorvexBase
