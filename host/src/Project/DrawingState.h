#pragma once
// What the project keeps of drawing work beyond its elements: the element groups
// made, the log of drawing calls, and the switches a test sets to make polygon
// creation answer that a polygon is irregular and to script the pieces that
// regularising it gives.
#include <string>
#include <vector>

#include "Api/ApiGuid.h"
#include "Api/DrawingTypes.h"
#include "Api/Geometry.h"
#include "GS/GSTypes.h"

namespace HostProject {

struct ElementGroup {
    API_Guid guid;
    API_Guid parent;
    std::vector<API_Guid> elements;
};

struct DrawingState {
    std::vector<ElementGroup> groups;
    // Every drawing call, in order: "ACAPI_Element_Create <type> <answer>",
    // "ACAPI_ElementGroup_Create <size> <answer>", "REPO <contours> <answer>",
    // "REPL <contours> <answer>", "DRPL".
    std::vector<std::string> calls;
    // So many of the next polygon creations (polylines, hatches) answer that the
    // polygon is irregular, whatever it is.
    int forcedIrregular = 0;
    // The pieces of the next regularisations, one list of closed contours per
    // call, each contour one piece; without a script every contour becomes a piece.
    std::vector<std::vector<std::vector<Host::Coord>>> scriptedPieces;
    // The ancestry of the scripted pieces' points, in the same layout: the id of
    // the polygon point each came from, 0 for a point regularisation added. A
    // piece without ids here counts its points from 1.
    std::vector<std::vector<std::vector<Int32>>> scriptedAncestry;
};

// The drawing content of an element beyond its record and polygon: a text's bytes,
// its paragraphs, a dimension's points, a picture's file bytes.
struct DrawingContent {
    std::string text;
    std::vector<Host::TextParagraph> paragraphs;
    std::vector<Host::DimensionPoint> dimensionPoints;
    std::string picture;
    std::vector<Int32> vertexIds;
};

} // namespace HostProject
