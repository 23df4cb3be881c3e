#include "Ifc/TerrainPointText.h"

#include <algorithm>

#include "Text/CLocaleNumbers.h"

namespace Terrain {
namespace {

// The line as single-byte text for the C number scanner: characters outside ASCII
// can be part of no number nor white space, so they become DEL, which is neither.
std::string_view AsciiImage(std::wstring_view line, std::string& buffer)
{
    buffer.resize(line.size());
    std::transform(line.begin(), line.end(), buffer.begin(),
        [](wchar_t c) { return (c >= 0 && c < 0x80) ? static_cast<char>(c) : '\x7f'; });
    return buffer;
}

// ParsePointLine with a buffer that the caller keeps across lines.
bool ParsePointLine(std::wstring_view line, Point3DKX& point, std::string& buffer)
{
    std::string_view rest = AsciiImage(line, buffer);
    double values[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        const CDoubleScan scan = ScanCDouble(rest);
        if (scan.consumed == 0)
            return false;
        values[i] = scan.value;
        rest.remove_prefix(scan.consumed);
        if (i < 2) {
            if (rest.empty() || rest.front() != ',')
                return false;
            rest.remove_prefix(1);
        }
    }
    point = Point3DKX{values[0], values[1], values[2]};
    return true;
}

} // namespace

std::vector<std::wstring_view> CutLines(std::wstring_view text)
{
    std::vector<std::wstring_view> lines;
    size_t begin = 0;
    for (size_t end = text.find(L'\n'); end != std::wstring_view::npos; end = text.find(L'\n', begin)) {
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    if (begin < text.size())
        lines.push_back(text.substr(begin));
    return lines;
}

bool ParsePointLine(std::wstring_view line, Point3DKX& point)
{
    std::string buffer;
    return ParsePointLine(line, point, buffer);
}

bool ParsePointText(std::wstring_view text, bool sort, std::vector<Point3DKX>& points)
{
    std::vector<std::wstring_view> lines = CutLines(text);
    if (lines.empty())
        return false;
    if (sort)
        std::stable_sort(lines.begin(), lines.end());
    std::vector<Point3DKX> read(lines.size());
    std::string buffer;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!ParsePointLine(lines[i], read[i], buffer))
            return false;
    }
    points = std::move(read);
    return true;
}

} // namespace Terrain
