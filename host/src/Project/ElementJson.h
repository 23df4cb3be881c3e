#pragma once
// The JSON form of one element (ProjectJson.h shows it): its header, the data
// block of its kind, its polygon, arcs, library-part parameters, relations,
// quantities, 3D body, IFC properties and attributes and its user data.
// References to other elements are checked by the project as a whole.
#include <json/value.h>

#include "Project/ProjectElement.h"

namespace HostProject {

Json::Value ElementToJson(const ProjectElement& element);
// Throws JsonError or FieldError for a value that does not fit.
ProjectElement ElementFromJson(const Json::Value& json);

} // namespace HostProject
