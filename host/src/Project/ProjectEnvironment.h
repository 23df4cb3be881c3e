#pragma once
// The environment of the in-memory project that add-ons read and change through
// selectors: its custom autotexts, place, location offsets and trace references,
// with a log of the changes made through them (the selector and, for an
// autotext, its key: "SAAT <key>"), a log of the switches of the current
// database and of the drawing scale ("CDAT <type>", "CDRS <scale>") and a set of
// host call names that answer APIERR_GENERAL, so that tests can make a call fail.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Api/EnvironmentTypes.h"
#include "Api/ExportTypes.h"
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
    std::vector<std::string> switches;
    std::set<std::string> failingCalls;

    // The exports: the 3D window's cutting planes ('GC3D'), the project's temporary
    // folder (special folder 7, 'GSPF' and Host_GetSpecialFolder; empty: the host's
    // own) and saving as
    // IFC ('SAVE'): the code it answers and, on success, the file it writes. Each
    // save is logged as "SAVE <file type> <file> scale <scale> database <type>".
    bool cuttingOn = false;
    std::vector<Host::CuttingPlane> cuttingPlanes;
    std::string temporaryFolder;
    GSErrCode saveResult = 0;
    std::string savedIfc;
    std::vector<std::string> saves;

    bool Fails(const std::string& call) const { return failingCalls.count(call) != 0; }
};

} // namespace HostProject
