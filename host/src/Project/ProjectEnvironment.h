#pragma once
// The environment of the in-memory project that add-ons read and change through
// selectors: its custom autotexts, place, location offset and trace references,
// with a log of the changes made through them (the selector and, for an
// autotext, its key: "SAAT <key>") and a set of host call names that answer
// APIERR_GENERAL, so that tests can make a call fail.
#include <set>
#include <string>
#include <vector>

#include "Api/EnvironmentTypes.h"
#include "Api/Geometry.h"

namespace HostProject {

struct ProjectEnvironment {
    std::vector<Host::AutoText> autoTexts;
    Host::PlaceInfo place;
    Host::Coord offset;
    std::vector<Host::TraceReference> traceReferences;
    std::vector<std::string> changes;
    std::set<std::string> failingCalls;

    bool Fails(const std::string& call) const { return failingCalls.count(call) != 0; }
};

} // namespace HostProject
