#pragma once
// The JSON form of the project's attributes (ProjectJson.h shows it): for each
// kind that has any, its attributes in index order, a deleted one as
// {"deleted": true}, so that indices stay as they are.
#include <json/value.h>

#include "Project/Project.h"

namespace HostProject {

Json::Value AttributesToJson(const Project& project);
// Throws JsonError or FieldError for a value that does not fit.
void AttributesFromJson(const Json::Value& json, Project& project);

} // namespace HostProject
