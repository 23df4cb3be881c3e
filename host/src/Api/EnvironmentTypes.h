#pragma once
// Records of the project's environment that add-ons read and change through the
// goodies, environment and database selectors: custom autotexts ('GATS', 'SAAT'),
// the place of the project ('GPLA', 'CPLA'), its location offset ('GOFS') and
// the trace reference of a database ('GGRE', 'CHRE').
#include "Api/ApiGuid.h"
#include "GS/GSTypes.h"
#include "GS/UniString.h"

namespace Host {

// The autotext type of 'GATS' that lists the custom autotexts.
constexpr Int32 CustomAutoTexts = 7;

// One autotext: what the user sees, its key and its value.
struct AutoText {
    GS::UniString description;
    GS::UniString key;
    GS::UniString value;
    bool operator==(const AutoText& other) const = default;
};

// The geographic place of the project: degrees, metres above sea level, the
// north direction in degrees, the time zone in minutes from UTC.
struct PlaceInfo {
    double longitude = 0.0;
    double latitude = 0.0;
    double altitude = 0.0;
    double north = 0.0;
    Int32 timeZone = 0;
    bool operator==(const PlaceInfo& other) const = default;
};

// The database a database traces: where the traced database lies in this one
// (x, y, its angle in radians, a fourth value kept as the host gives it) and which
// database it is. 'GGRE' and 'CHRE' take the owning database's id in `database`.
struct TraceReference {
    API_Guid database;
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    double fourth = 0.0;
    API_Guid referredDatabase;
    bool operator==(const TraceReference& other) const = default;
};

} // namespace Host
