#pragma once
// The leading number of a text as the C library's strtol and strtod read it, in the
// C locale whatever the process locale is: white space skipped, a sign, the number,
// the rest of the text ignored. Empty when no number stands at the start or it is
// out of range. Internal to the library.
#include <optional>
#include <string>

std::optional<int> LeadingIntC(const std::string& text);
std::optional<double> LeadingDoubleC(const std::string& text);
