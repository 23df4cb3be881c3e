#pragma once
// The text form of a terrain point file: lines cut at every line feed (a carriage
// return stays with its line; what follows the last line feed is a line when it is
// not empty), each beginning with "x,y,z": three numbers as the C library reads
// them in the C locale, white space allowed before each, a comma right after the
// first two, anything after the third ignored. Internal to the library.
#include <string>
#include <string_view>
#include <vector>

#include "Elements/Point3DKX.h"

namespace Terrain {

std::vector<std::wstring_view> CutLines(std::wstring_view text);

// Reads the three numbers that begin the line; false when it does not give them.
bool ParsePointLine(std::wstring_view line, Point3DKX& point);

// The points of every line of text, in line order or, when sort is set, in the
// order of the lines sorted as text by character code (equal lines keeping their
// order). False, with points left as they were, when the text has no line or a
// line does not give three numbers.
bool ParsePointText(std::wstring_view text, bool sort, std::vector<Point3DKX>& points);

} // namespace Terrain
