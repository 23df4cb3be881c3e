#pragma once
// The value grammars of the SVG drawing dialect that the document reader uses:
// transform lists, point lists, path data and companion-file fields. The dialect
// keeps its own rules where SVG differs, because the web tools and the map writer
// write it that way: a comma inside transform arguments makes one argument (read
// as 0), the matrix and skew functions are ignored, and a comma directly after a y
// does not separate two points.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Drawing/CACPath.h"
#include "Drawing/TACTransformation.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

namespace DialectValues {

// Blank, TAB, CR and LF.
inline constexpr const char* kBlanks = " \t\r\n";

// A number as the dialect reads it: the whole text (leading blanks allowed) in
// the C locale, else 0.
DLLExport double ToNumber(const std::string& text);

// The number truncated to an integer; 0 when it is out of the 32-bit range or
// not a number.
DLLExport int32_t ToInt32(double number);

// Composes every rotate, translate and scale item of the list onto the
// transformation, in order (transformation = transformation x item). Returns
// whether any item with arguments was seen, so that a caller can tell a list that
// set something from one that set nothing.
DLLExport bool ComposeTransformList(const std::string& list, TACTransformation& transformation);

// The points of a "points" value, z always 0.
DLLExport std::vector<Point3DKX> ParsePoints(const std::string& points);

// The first two numbers of an "origin" value; 0 for each one missing.
DLLExport void ParseOrigin(const std::string& origin, double& x, double& y);

// Reads path data into the path's subpaths and counts. False, leaving the path
// as it was, when the data is malformed (a number missing, numbers before any
// command letter or right after a close); the reader then drops the path. With
// `subpathStarts`, also gives where in the text each subpath's first command
// stands (the first subpath's need not be a move).
DLLExport bool ParsePathData(const std::string& data, CACPath& path, std::vector<size_t>* subpathStarts = nullptr);

// Splits at ',' and trims blanks from each part; empty parts are dropped.
DLLExport std::vector<std::string> SplitFields(const std::string& text);

} // namespace DialectValues
