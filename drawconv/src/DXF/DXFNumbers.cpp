#include "DXF/DXFNumbers.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Text/CLocaleNumbers.h"

namespace {

int32_t Saturate(long long value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace

int32_t DxfInt(std::string_view text)
{
    return Saturate(ScanCInteger(text, 10).value);
}

double DxfDouble(const char* text)
{
    return ScanCDouble(std::string_view(text)).value;
}

int32_t SaturatingTruncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int64_t DxfHandle(const char* text)
{
    return ScanCInteger(std::string_view(text), 16).value;
}
