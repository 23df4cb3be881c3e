#include "Drawing/VfkMapData.h"

#include <cstdio>
#include <iostream>
#include <limits>
#include <set>
#include <unordered_map>

namespace {

int32_t FirstPoint(const VfkSegments& segments)
{
    return segments.empty() ? -1 : segments.front().point;
}
int32_t LastPoint(const VfkSegments& segments)
{
    return segments.empty() ? -1 : segments.back().point;
}

// Removes the placeholder vertices of one polyline, calling `warn` with each
// one's position before the removal.
template <typename Warn> void RemoveMissing(VfkSegments& segments, Warn warn)
{
    size_t kept = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].point < 0)
            warn(i);
        else
            segments[kept++] = segments[i];
    }
    segments.resize(kept);
}

// Where the ends of the not yet placed entries of a boundary list are: by point
// index and by exact coordinates, each to the ordered positions in the list, so
// that the first match in list order is found without scanning the list.
template <typename Line> class EndIndex {
public:
    EndIndex(const std::vector<int32_t>& list, const std::vector<Line>& lines, const std::vector<VfkPoint>& points)
        : m_list(list)
        , m_lines(lines)
        , m_points(points)
    {
        for (size_t k = 1; k < list.size(); ++k)
            Add(k);
    }
    void Add(size_t k) { Update(k, true); }
    void Remove(size_t k) { Update(k, false); }
    // The first position holding an entry with an end at point `end`, else the
    // first with an end at its coordinates; the list's size when none has.
    size_t Find(int32_t end) const
    {
        if (end < 0)
            return m_list.size();
        if (auto found = m_byPoint.find(end); found != m_byPoint.end() && !found->second.empty())
            return *found->second.begin();
        if (auto found = m_byCoordinates.find(Coordinates(end));
            found != m_byCoordinates.end() && !found->second.empty())
            return *found->second.begin();
        return m_list.size();
    }
    std::pair<double, double> Coordinates(int32_t point) const
    {
        const VfkPoint& p = m_points[static_cast<size_t>(point)];
        return {p.x, p.y};
    }

private:
    void Update(size_t k, bool add)
    {
        const VfkSegments& segments = m_lines[static_cast<size_t>(m_list[k])].segments;
        for (int32_t point : {FirstPoint(segments), LastPoint(segments)}) {
            if (point < 0 || static_cast<size_t>(point) >= m_points.size())
                continue;
            if (add) {
                m_byPoint[point].insert(k);
                m_byCoordinates[Coordinates(point)].insert(k);
            } else {
                m_byPoint[point].erase(k);
                m_byCoordinates[Coordinates(point)].erase(k);
            }
        }
    }

    const std::vector<int32_t>& m_list;
    const std::vector<Line>& m_lines;
    const std::vector<VfkPoint>& m_points;
    std::unordered_map<int32_t, std::set<size_t>> m_byPoint;
    std::map<std::pair<double, double>, std::set<size_t>> m_byCoordinates;
};

void AppendVertex(const VfkSegment& segment, const std::vector<VfkPoint>& points, VfkCollected& out)
{
    if (segment.point < 0 || static_cast<size_t>(segment.point) >= points.size())
        return;
    out.points.push_back(points[static_cast<size_t>(segment.point)]);
    out.segments.push_back(segment);
}

// Appends the vertices of `list`'s polylines joined end to end into rings.
template <typename Line>
void CollectChains(const std::vector<int32_t>& list, const std::vector<Line>& lines,
    const std::vector<VfkPoint>& points, VfkCollected& out)
{
    auto line = [&](size_t k) -> const VfkSegments& { return lines[static_cast<size_t>(list[k])].segments; };
    const size_t n = list.size();
    if (n == 0)
        return;
    const VfkSegments& first = line(0);
    if (n == 1 || first.empty()) {
        for (const VfkSegment& segment : first)
            AppendVertex(segment, points, out);
        if (n == 1)
            return;
    }
    int32_t end = LastPoint(first);
    const int32_t start = FirstPoint(first);
    if (!first.empty() && (FirstPoint(line(1)) == start || LastPoint(line(1)) == start)) {
        for (auto it = first.rbegin(); it != first.rend(); ++it)
            AppendVertex(*it, points, out);
        end = start;
    } else if (!first.empty()) {
        for (const VfkSegment& segment : first)
            AppendVertex(segment, points, out);
    }
    for (size_t k = 1; k < n; ++k) {
        const VfkSegments& next = line(k);
        if (next.empty())
            continue;
        if (end != FirstPoint(next) && end != LastPoint(next)) {
            const int32_t nextStart = FirstPoint(next);
            bool fromLast = k + 1 < n && (FirstPoint(line(k + 1)) == nextStart || LastPoint(line(k + 1)) == nextStart);
            const VfkSegment& ringStart = fromLast ? next.back() : next.front();
            AppendVertex(ringStart, points, out);
            end = ringStart.point;
        }
        if (end == FirstPoint(next)) {
            for (size_t s = 1; s < next.size(); ++s)
                AppendVertex(next[s], points, out);
            end = LastPoint(next);
        } else {
            for (size_t s = next.size() - 1; s-- > 0;)
                AppendVertex(next[s], points, out);
            end = FirstPoint(next);
        }
    }
}

// Orders `list` (indices into `lines`) into chains joined end to end, the first
// match in list order first; true when more than one chain was needed.
template <typename Line>
bool OrderChains(std::vector<int32_t>& list, const std::vector<Line>& lines, const std::vector<VfkPoint>& points)
{
    const size_t n = list.size();
    if (n == 0)
        return false;
    auto line = [&](size_t k) -> const VfkSegments& { return lines[static_cast<size_t>(list[k])].segments; };
    EndIndex<Line> ends(list, lines, points);
    const int32_t start = FirstPoint(line(0));
    int32_t end = LastPoint(line(0));
    bool severalRings = false;
    for (size_t i = 1; i < n; ++i) {
        const size_t found = ends.Find(end);
        if (found == n) {
            severalRings = true;
            ends.Remove(i);
            end = LastPoint(line(i));
            continue;
        }
        ends.Remove(i);
        ends.Remove(found);
        std::swap(list[i], list[found]);
        if (found != i)
            ends.Add(found);
        const VfkSegments& entry = line(i);
        const bool firstMatches = FirstPoint(entry) == end
            || (LastPoint(entry) != end && ends.Coordinates(FirstPoint(entry)) == ends.Coordinates(end));
        end = firstMatches ? LastPoint(entry) : FirstPoint(entry);
        if (end == start && i >= 3 && i + 2 <= n) {
            severalRings = true;
            ends.Remove(i + 1);
            end = LastPoint(line(i + 1));
            ++i;
        }
    }
    return severalRings;
}

} // namespace

void VfkParcel::SortBoundaries()
{
    severalRings = owner->OrderBoundaries(boundaries, owner->ParcelBoundaries()) || severalRings;
}

void VfkParcel::CollectPoints(VfkCollected& out) const
{
    out.Clear();
    CollectChains(boundaries, owner->ParcelBoundaries(), owner->Points(), out);
}

void VfkBuilding::SortBoundaries()
{
    severalRings = owner->OrderBoundaries(outlines, owner->Outlines()) || severalRings;
}

void VfkBuilding::CollectPoints(VfkCollected& out) const
{
    out.Clear();
    CollectChains(outlines, owner->Outlines(), owner->Points(), out);
}

std::vector<const VfkSegments*> VfkBpej::CollectBoundaries() const
{
    std::vector<const VfkSegments*> result;
    for (int32_t index : boundaries)
        result.push_back(&owner->BpejBoundaries()[static_cast<size_t>(index)].segments);
    return result;
}

VfkMapData::VfkMapData()
    : m_bounds(EmptyBounds())
{
}

VfkBounds VfkMapData::EmptyBounds()
{
    constexpr double largest = std::numeric_limits<double>::max();
    return VfkBounds {largest, largest, -largest, -largest};
}

void VfkMapData::Clear(size_t fileLength)
{
    m_parcels.clear();
    m_buildings.clear();
    m_points.clear();
    m_parcelBoundaries.clear();
    m_outlines.clear();
    m_otherTexts.clear();
    m_bounds = EmptyBounds();
    m_parcelBoundaries.reserve(2 * (fileLength / 1000));
}

int32_t VfkMapData::AddPoint(double x, double y)
{
    m_points.push_back(VfkPoint {x, y});
    return static_cast<int32_t>(m_points.size() - 1);
}

int32_t VfkMapData::AddParcelBoundary(
    const VfkSegments& segments, const std::string& firstId, const std::string& secondId, int32_t typeCode)
{
    m_parcelBoundaries.push_back(VfkBoundary {segments, this, firstId, secondId, typeCode});
    const auto index = static_cast<int32_t>(m_parcelBoundaries.size() - 1);
    RegisterParcelBoundary(firstId, index);
    RegisterParcelBoundary(secondId, index);
    return index;
}

void VfkMapData::RegisterParcelBoundary(const std::string& parcelId, int32_t index)
{
    if (parcelId.empty())
        return;
    auto [entry, added] = m_parcels.try_emplace(parcelId);
    if (added) {
        entry->second.id = parcelId;
        entry->second.owner = this;
    }
    entry->second.boundaries.push_back(index);
}

int32_t VfkMapData::AddBpejBoundary(
    const VfkSegments& segments, const std::string& firstCode, const std::string& secondCode)
{
    m_bpejBoundaries.push_back(VfkBoundary {segments, this, firstCode, secondCode, 0});
    const auto index = static_cast<int32_t>(m_bpejBoundaries.size() - 1);
    RegisterBpejBoundary(firstCode, index);
    RegisterBpejBoundary(secondCode, index);
    return index;
}

void VfkMapData::RegisterBpejBoundary(const std::string& code, int32_t index)
{
    if (code.empty())
        return;
    auto [entry, added] = m_bpej.try_emplace(code);
    if (added) {
        entry->second.code = code;
        entry->second.owner = this;
    }
    entry->second.boundaries.push_back(index);
}

int32_t VfkMapData::AddOutline(const VfkSegments& segments)
{
    m_outlines.push_back(VfkOutline {segments});
    return static_cast<int32_t>(m_outlines.size() - 1);
}

void VfkMapData::AddInnerLine(const VfkSegments& segments, int32_t typeCode)
{
    m_innerLines.push_back(VfkInnerLine {segments, this, typeCode});
}

void VfkMapData::AddBuildingType(int32_t code, const std::string& name, const std::string& abbreviation)
{
    m_buildingTypes[code] = VfkBuildingType {code, name, abbreviation};
}

VfkParcel* VfkMapData::FindParcel(const std::string& id)
{
    auto found = m_parcels.find(id);
    return found == m_parcels.end() ? nullptr : &found->second;
}

VfkBpej* VfkMapData::FindBpej(const std::string& code)
{
    auto found = m_bpej.find(code);
    return found == m_bpej.end() ? nullptr : &found->second;
}

VfkBuilding& VfkMapData::FindOrAddBuilding(const std::string& id)
{
    auto [entry, added] = m_buildings.try_emplace(id);
    if (added) {
        entry->second.id = id;
        entry->second.owner = this;
    }
    return entry->second;
}

void VfkMapData::Finish()
{
    RemovePlaceholders();
    for (auto& [id, parcel] : m_parcels)
        parcel.SortBoundaries();
    for (auto& [id, building] : m_buildings)
        building.SortBoundaries();
    if (m_buildingTypes.empty())
        AddDefaultBuildingTypes();
    ComputeBounds();
}

void VfkMapData::RemovePlaceholders()
{
    for (VfkBoundary& boundary : m_parcelBoundaries) {
        RemoveMissing(boundary.segments, [&](size_t n) {
            std::cout << "[Warning]: Parcel border polyline point missing (point index = " << n
                      << ", parcel ID1 = " << boundary.firstId << ", parcel ID2 = " << boundary.secondId << ")\n";
        });
    }
    for (VfkOutline& outline : m_outlines) {
        RemoveMissing(outline.segments,
            [](size_t n) { std::cout << "[Warning]: General polyline point missing (point index = " << n << ")\n"; });
    }
    for (VfkBoundary& boundary : m_bpejBoundaries) {
        RemoveMissing(boundary.segments,
            [](size_t n) { std::cout << "[Warning]: BPEJ polyline point missing (point index = " << n << ")\n"; });
    }
}

void VfkMapData::AddDefaultBuildingTypes()
{
    AddBuildingType(1, "budova s číslem popisným", "č.p.");
    AddBuildingType(2, "budova s číslem evidenčním", "č.e.");
    AddBuildingType(3, "budova bez čísla popisného nebo evidenčního", "bez čp/če");
    AddBuildingType(4, "rozestavěná budova", "rozestav.");
    AddBuildingType(5, "poschoďová garáž", "posch.gar");
    AddBuildingType(6, "vodní dílo", "vod.dílo");
}

void VfkMapData::ComputeBounds()
{
    m_bounds = EmptyBounds();
    for (const VfkPoint& point : m_points) {
        m_bounds.minX = std::min(m_bounds.minX, point.x);
        m_bounds.minY = std::min(m_bounds.minY, point.y);
        m_bounds.maxX = std::max(m_bounds.maxX, point.x);
        m_bounds.maxY = std::max(m_bounds.maxY, point.y);
    }
}

bool VfkMapData::OrderBoundaries(std::vector<int32_t>& list, const std::vector<VfkBoundary>& lines) const
{
    return OrderChains(list, lines, m_points);
}

bool VfkMapData::OrderBoundaries(std::vector<int32_t>& list, const std::vector<VfkOutline>& lines) const
{
    return OrderChains(list, lines, m_points);
}
