#pragma once
// The environment of the in-memory project that add-ons read and change through
// selectors: its custom autotexts, place, location offsets and trace references,
// with a log of the changes made through them and through the database and
// scale selectors (the selector and, for an autotext, its key: "SAAT <key>"; for
// a database its type: "CDAT 7"; for a scale the scale) and a set of host call
// names that answer APIERR_GENERAL, so that tests can make a call fail.
#include <map>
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
    // The location offset seen while a database is current, by its unique id; a
    // database without one sees `offset`.
    std::map<API_Guid, Host::Coord> databaseOffsets;
    std::vector<Host::TraceReference> traceReferences;
    std::vector<std::string> changes;
    std::set<std::string> failingCalls;

    bool Fails(const std::string& call) const { return failingCalls.count(call) != 0; }
};

} // namespace HostProject
