#pragma once
// What the project keeps for the calls that make attributes from a catalogue:
// the log of attribute, favourite and element-default calls ("<call> <type>
// <index>", "<call> <name>"), so that tests see what an add-on asked, and the
// default element record of each element type (the host's tool settings; a type
// without one answers a record with only its type set).
#include <map>
#include <string>
#include <vector>

#include "Api/ElementTypes.h"

namespace HostProject {

struct CatalogueState {
    std::vector<std::string> calls;
    std::map<Int32, API_Element> elementDefaults;

    // The logged calls that start with the prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
};

} // namespace HostProject
