#pragma once
// The conversion of a HATCH record into its document element: pattern fields,
// element and fill colour, and the boundary paths as loops of path segments
// (spline edges sampled into straight segments).
#include <cstddef>
#include <vector>

#include "Drawing/TACPathSegment.h"

class CACDocument;
class CACHatch;
class CACSpline;
class CDXFCoord;
class CDXFHatch;
struct TDXFTables;

struct TDXFHatchNotes {
    // Spline edges drawn as their control polygon (not a cubic, or knots that do not fit).
    size_t polygonSplines = 0;
};

// Fills the hatch (and its boundary path, made in the document when it has none).
void ConvertHatch(const CDXFHatch& record, CACHatch& hatch, int precision, const TDXFTables& tables,
    CACDocument& document, TDXFHatchNotes& notes);

// The segment from the previous vertex to the current one: an arc of the
// previous vertex's bulge, else an arc of the current vertex's sweep, else a
// straight segment. Counts the arcs made.
void BulgeSegment(const CDXFCoord& current, const CDXFCoord& previous, std::vector<TACPathSegment>& segments,
    int& arcs, int precision);

// The segments of a sampled spline: a start at the first sample, straight
// segments to every later one but the last, and a closing segment when the first
// and last samples meet. `polygon` tells whether the control polygon stood in.
std::vector<TACPathSegment> SplineToPathSegments(const CACSpline& spline, int degree, bool& polygon);
// Appends a spline's segments to a loop: closing segments are left out and a
// start segment joins the loop straight unless the loop is empty. Counts them.
void AppendSplineSegments(std::vector<TACPathSegment>& loop, const std::vector<TACPathSegment>& segments,
    int& count);
