#pragma once
// The JSON form of the project's worksheets and of the trace set-ups applied to
// views ('CGRE'):
//   worksheet: {"name", "referenceId", "guid"} (a missing GUID is generated);
//   trace set-up: {"referenceDatabase", "targetDatabase" (GUID texts, the null
//   GUID for none), "targetType", "visibility" (70 booleans), "show",
//   "activated", "ghostColour", "viewColour" ([r, g, b, a]),
//   "ghostOriginalColour", "ghostOriginalTone", "viewOriginalColour",
//   "viewOriginalTone", "offsetX", "offsetY", "offsetZ", "scale", "floor"}.
// Every member is optional when read; an unknown one is refused.
#include <json/value.h>

#include "Project/Project.h"

namespace HostProject {

Json::Value WorksheetsToJson(const Project& project);
void WorksheetsFromJson(const Json::Value& json, Project& project);
Json::Value TraceSetupsToJson(const Project& project);
void TraceSetupsFromJson(const Json::Value& json, Project& project);

} // namespace HostProject
