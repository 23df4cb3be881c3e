#pragma once
// The project's JSON form, for sample projects and for assertions in tests:
//   {"stories": [...], "activeStory": n, "attributes": {"<kind>": [...]},
//    "elements": [...], "solidLinks": [...], "libraryParts": [...],
//    "libraries": [...], "favourites": [...], "worksheets": [...],
//    "traceSetups": [...], "selection": [GUID texts], "moduleData": [...]}
// An element: {"kind", "guid", "layer", "story", "group", "hotlink", "renovation",
// "renovationFilter", "data", "polygon": [[[x, y], ...], ...], "arcs",
// "parameters", "arrayValues", "arrayTexts" (each text of the parameters' text
// arrays), "relations",
// "quantities": {name: number}, "body": {"vertices", "polygons"},
// "ifcProperties", "ifcAttributes", "userData", "failingCalls": {host call: the
// error code it answers for the element}}; an attribute:
// {"name", "flags", "guid", "data", "skins", "userData"} or {"deleted": true}, its
// index being its position. Worksheets and trace set-ups: Project/WorksheetJson.h.
// Stored bytes are "text" (UTF-8) or "hex". Every member is optional; an unknown
// member, a value of the wrong type, a duplicate GUID or a reference to a missing
// element is refused with a message that says where.
// Dump writes every member, so that loading a dump gives the same project
// ("failingCalls" only when the element has any).
#include <optional>
#include <string>

#include <json/value.h>

#include "Project/Project.h"

namespace HostProject {

struct ProjectLoad {
    std::optional<Project> project;
    std::string error; // where and what, when there is no project
    bool stopped = false; // the process's stop ended the read: no fault of the file's
};

// The text is at most kMaxProjectText bytes.
constexpr std::size_t kMaxProjectText = 64u * 1024 * 1024;

ProjectLoad LoadProject(const std::string& text);
ProjectLoad LoadProjectFile(const std::string& path);
Json::Value DumpProject(const Project& project);
std::string DumpProjectText(const Project& project);

} // namespace HostProject
