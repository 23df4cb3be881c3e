#pragma once
// The JSON form of the data blocks add-ons store (user data, module data) and of
// the module id that owns them: {"owner": [developer id, local id], "version",
// "platformSign", "flags", "text" or "hex"}. Bytes that are valid UTF-8 are
// written as "text", others as "hex"; no bytes is neither.
#include <map>

#include <json/value.h>

#include "Api/CommandTypes.h"
#include "Project/ProjectRecords.h"

namespace HostProject {

Json::Value OwnerToJson(const Host::ModuleId& owner);
Host::ModuleId OwnerFromJson(const Json::Value& json);
Json::Value StoredToJson(const StoredData& data);
StoredData StoredFromJson(const Json::Value& json);
Json::Value UserDataToJson(const std::map<Host::ModuleId, StoredData>& userData);
std::map<Host::ModuleId, StoredData> UserDataFromJson(const Json::Value& json);

} // namespace HostProject
