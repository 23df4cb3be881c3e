#pragma once
// The five symbol line types of the suite's own that stand in for the shape line
// types of DXF drawings (BATTING, ZIGZAG, FENCELINE2, FENCELINE1, TRACKS), with
// their items exactly as drawn.
#include <string>
#include <vector>

#include "Api/DrawingTypes.h"

struct OwnLineType {
    const char* name;
    UInt16 flags;
    double defineScale;
    double period;
    double height;
    std::vector<Host::LineItem> items;
};

// In the order they are made: Insulation, ZIGZAG, Squares, Circles, Tracks.
const std::vector<OwnLineType>& OwnLineTypes();
// The own line type that stands for a DXF shape line type name; empty for others.
std::wstring OwnLineTypeFor(const std::wstring& dxfName);

// Each makes sure its own line type exists in the project.
void CreateInsulationLineType();
void CreateZigzagLineType();
void CreateSquaresLineType();
void CreateCirclesLineType();
void CreateTracksLineType();
