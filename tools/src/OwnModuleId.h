#pragma once
// The add-on's own module id, read from its 'MDID' resource 32500: 8 bytes, the
// developer id then the local id. The add-on calls itself through the host's
// event loop under that id; with a local id of 0 it cannot, and deferred work
// runs inline instead.
#include <optional>
#include <string_view>

#include "Api/CommandTypes.h"

namespace ToolsModule {

// The id the resource data gives: taken as stored when its developer id is the
// maker's, byte-swapped when it is the maker's after a swap; else, and for data
// shorter than 8 bytes or none, {the maker's developer id, 0}.
Host::ModuleId ModuleIdFromResource(std::optional<std::string_view> data);

// Reads the own resource into the module state and logs the outcome.
void KXReadOwnMdid();

} // namespace ToolsModule
