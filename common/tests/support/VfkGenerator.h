#pragma once
// Generated cadastral areas in the land-register exchange format: a grid of
// rectangular parcels of growing sizes, each cell bounded by shared boundary
// polylines (some with a middle vertex, some bulging out as an arc), with the
// PAR block that GDAL's reader needs beside the blocks our parser reads, and
// optionally buildings and texts. Windows-1250 text.
#include <map>
#include <string>

namespace korvex::test {

struct VfkGridOptions {
    int columns = 4;
    int rows = 3;
    // Every this many vertical boundaries bulges out as an arc (0: none).
    int arcEvery = 0;
    bool buildingsAndTexts = false;
};

struct VfkGrid {
    std::string text;
    // Expected area of each parcel (by its id) for the straight-edged ones.
    std::map<std::string, double> areas;
    long lines = 0;
};

VfkGrid GenerateVfkGrid(const VfkGridOptions& options);

} // namespace korvex::test
