#pragma once
// The pieces of the thermal-bridge program's XML model: attribute values in its
// number formats (decimal comma, whatever the process locale is) and texts made
// safe for attributes and comments. Internal to the library.
#include <cstdint>
#include <string>
#include <string_view>

namespace Thermal {

// " name=\"value\"" with v in units of 10^-n (n at most 8): "-" for a negative
// value, the integer part, and a comma with the fraction's digits when they are not
// all zero, trailing zeros left out. With n = 4, 12345 gives 1,2345.
void AppendFixedPointAttribute(std::string& line, const char* name, int64_t v, int n);
// The same layout for a real rounded half up to n decimals (n at most 8): 0.9996
// with n = 3 gives 1, -0.0004 gives 0.
void AppendDecimalAttribute(std::string& line, const char* name, double x, int n);
// The text with &, <, >, " as entities, TAB, LF and CR as character references and
// other control characters left out.
void AppendTextAttribute(std::string& line, const char* name, std::string_view text);
std::string EscapeAttribute(std::string_view text);
// The text made safe inside a comment: a blank between any two adjacent hyphens,
// control characters other than TAB, LF and CR left out.
std::string EscapeComment(std::string_view text);

} // namespace Thermal
