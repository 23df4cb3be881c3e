#pragma once
// The add-on's own compiled resources (the blob that the build links into it from
// its resource description) and the small helpers that every add-on carries with
// the binding: the debug output, the names of host error codes, the report alert
// and the beep.
#include <string>

#include "GS/GSTypes.h"
#include "GS/ResourceModule.h"
#include "GS/UniString.h"

namespace Host {

const GS::ResourceModule& OwnResources();

// The host's name of an error code ("APIERR_NOSEL"), "???" for one it has none for.
std::string ErrorName(GSErrCode code);
// Shows the text in the host's report window with its alert.
GSErrCode ReportAlert(const GS::UniString& text);

} // namespace Host

// Writes a printf-formatted line to the host's debug output.
void DBPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
