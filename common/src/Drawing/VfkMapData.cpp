#include "Drawing/VfkMapData.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>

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

// The ends of the entries of a boundary list not yet placed, so that the first
// match in list order is found without scanning the list. Entries are numbered by
// their position in the list when the index is built. Each end has a key by point
// index and, where ends at different points share them, one by exact coordinates
// (0 and -0 alike; a coordinate that is not a number matches nothing). Every key
// keeps its entries in a binary heap ordered by their current positions, so that
// the first match is at its top: an entry leaves its heaps when placed and moves
// down in them when it is swapped to a later position. All of it lives in a few
// flat arrays: no allocation per point.
class EndIndex {
public:
    // One end of an entry: its point index and its keys (-1: none).
    struct End {
        int32_t point;
        int32_t pointKey;
        int32_t coordinatesKey;
    };

    template <typename Line>
    EndIndex(const std::vector<int32_t>& list, const std::vector<Line>& lines, const std::vector<VfkPoint>& points)
        : m_size(list.size())
        , m_ends(std::make_unique_for_overwrite<End[]>(2 * list.size()))
        , m_entryAt(std::make_unique_for_overwrite<int32_t[]>(list.size()))
        , m_position(std::make_unique_for_overwrite<int32_t[]>(list.size()))
        , m_heapIndex(std::make_unique_for_overwrite<int32_t[]>(Slots * list.size()))
    {
        // One pass over the list writes every array and the ends to be numbered.
        std::vector<Numbered> order;
        order.reserve(2 * list.size());
        for (size_t k = 0; k < list.size(); ++k) {
            const VfkSegments& segments = lines[static_cast<size_t>(list[k])].segments;
            AddEnd(2 * k, FirstPoint(segments), points, order);
            AddEnd(2 * k + 1, LastPoint(segments), points, order);
            m_entryAt[k] = static_cast<int32_t>(k);
            m_position[k] = static_cast<int32_t>(k);
            std::fill_n(&m_heapIndex[Slots * k], Slots, -1);
        }
        NumberEnds(order, points);
    }

    const End& First(size_t entry) const { return m_ends[2 * entry]; }
    const End& Last(size_t entry) const { return m_ends[2 * entry + 1]; }

    // The position of the first entry with an end at `end`'s point, else of the
    // first with an end at its coordinates; the list's size when none has.
    size_t Find(const End& end) const
    {
        for (int32_t key : {end.pointKey, end.coordinatesKey}) {
            if (key >= 0 && m_keys[static_cast<size_t>(key)].size > 0)
                return static_cast<size_t>(m_position[Top(key)]);
        }
        return m_size;
    }

    // Removes the entry at `position` from the index; its number.
    size_t Take(size_t position)
    {
        const auto entry = static_cast<size_t>(m_entryAt[position]);
        for (size_t slot = 0; slot < Slots; ++slot) {
            if (m_heapIndex[Slots * entry + slot] >= 0)
                Erase(Slots * entry + slot);
        }
        return entry;
    }

    // Moves the entry at `from` to the later position `to`.
    void Move(size_t from, size_t to)
    {
        const auto entry = static_cast<size_t>(m_entryAt[from]);
        m_entryAt[to] = static_cast<int32_t>(entry);
        m_position[entry] = static_cast<int32_t>(to);
        for (size_t slot = 0; slot < Slots; ++slot) {
            if (const int32_t at = m_heapIndex[Slots * entry + slot]; at >= 0)
                SiftDown(KeyOf(Slots * entry + slot), static_cast<size_t>(at));
        }
    }

    static bool SameCoordinates(const End& a, const End& b)
    {
        return a.coordinatesKey >= 0 && a.coordinatesKey == b.coordinatesKey;
    }

private:
    // The heap entries of an entry: the keys of its first and last point, of its
    // first and last coordinates; an end whose key equals the first's has none (an
    // entry twice in a heap would break it when the entry moves).
    static constexpr size_t Slots = 4;

    struct Heap {
        int32_t begin = 0;
        int32_t size = 0;
    };

    // An end for numbering: its coordinates as numbers ordered as they are, its
    // point and where it is in m_ends.
    struct Numbered {
        uint64_t x;
        uint64_t y;
        int32_t point;
        int32_t end;
        bool SameCoordinates(const Numbered& other) const { return x == other.x && y == other.y; }
        bool operator<(const Numbered& other) const
        {
            if (x != other.x)
                return x < other.x;
            if (y != other.y)
                return y < other.y;
            return point != other.point ? point < other.point : end < other.end;
        }
    };

    // A double's bits as an unsigned number in the order of the doubles; 0 and -0 alike.
    static uint64_t OrderedBits(double value)
    {
        const auto bits = std::bit_cast<uint64_t>(value == 0 ? 0.0 : value);
        return bits >> 63 ? ~bits : bits | (uint64_t {1} << 63);
    }

    // Sets end `e` at `point` with no keys yet, and adds it to the ends to be
    // numbered when the point exists.
    void AddEnd(size_t e, int32_t point, const std::vector<VfkPoint>& points, std::vector<Numbered>& order)
    {
        m_ends[e] = End {point, -1, -1};
        if (point < 0 || static_cast<size_t>(point) >= points.size())
            return;
        const VfkPoint& p = points[static_cast<size_t>(point)];
        order.push_back(Numbered {OrderedBits(p.x), OrderedBits(p.y), point, static_cast<int32_t>(e)});
    }

    // Gives every distinct point index of the ends in `order` (in list order) a
    // key, and every pair of coordinates that ends at different points share:
    // coordinates of one point only would find nothing that the point's key does
    // not. Sorted by coordinates, point and end, the ends of one point and those at
    // the same coordinates are neighbours, each group in list order; a point's
    // group, sorted by position, is its heap as it stands, at the same place in
    // m_heap. The heaps of shared coordinates follow.
    void NumberEnds(std::vector<Numbered>& order, const std::vector<VfkPoint>& points)
    {
        std::sort(order.begin(), order.end());
        m_keys.reserve(order.size() + order.size() / 2); // a key per point, one per coordinates of two points at most
        m_heap.resize(order.size());
        for (size_t k = 0; k < order.size();) {
            size_t next = k + 1;
            while (next < order.size() && order[next].SameCoordinates(order[k]))
                ++next;
            const VfkPoint& p = points[static_cast<size_t>(order[k].point)];
            if (order[next - 1].point != order[k].point && !std::isnan(p.x) && !std::isnan(p.y))
                AddCoordinatesKey(order, k, next);
            for (size_t begin = k; begin < next; begin = k) {
                while (k < next && order[k].point == order[begin].point)
                    ++k;
                AddPointKey(order, begin, k);
            }
        }
    }

    // A key for the ends order[begin, end), all at one point and in list order: its
    // heap is sorted by position, in the same range of m_heap.
    void AddPointKey(const std::vector<Numbered>& order, size_t begin, size_t end)
    {
        const int32_t key = NewKey(begin);
        Heap& heap = m_keys[static_cast<size_t>(key)];
        for (size_t at = begin; at < end; ++at) {
            const auto e = static_cast<size_t>(order[at].end);
            m_ends[e].pointKey = key;
            // An entry's two ends at one point are neighbours here: the first stands for both.
            const bool twice = e % 2 == 1 && at > begin && order[at - 1].end + 1 == order[at].end;
            if (!IsPlaced(order[at]) && !twice)
                Place(heap, static_cast<size_t>(heap.size++), SlotOf(e, false));
        }
    }

    // A key for the ends order[begin, end), all at one pair of coordinates, with its
    // heap at the end of m_heap, made a heap by the positions.
    void AddCoordinatesKey(const std::vector<Numbered>& order, size_t begin, size_t end)
    {
        const int32_t key = NewKey(m_heap.size());
        Heap& heap = m_keys[static_cast<size_t>(key)];
        for (size_t at = begin; at < end; ++at)
            m_ends[static_cast<size_t>(order[at].end)].coordinatesKey = key;
        for (size_t at = begin; at < end; ++at) {
            const auto e = static_cast<size_t>(order[at].end);
            const bool twice = e % 2 == 1 && m_ends[e - 1].coordinatesKey == key; // the first end stands for both
            if (!IsPlaced(order[at]) && !twice) {
                m_heap.emplace_back();
                Place(heap, static_cast<size_t>(heap.size++), SlotOf(e, true));
            }
        }
        for (size_t at = static_cast<size_t>(heap.size) / 2; at-- > 0;)
            SiftDown(key, at);
    }

    // The ends of the first entry, placed when the index is made, have keys but are
    // in no heap.
    static bool IsPlaced(const Numbered& end) { return end.end < 2; }

    // A key whose heap, empty yet, starts at `begin` in m_heap.
    int32_t NewKey(size_t begin)
    {
        m_keys.push_back(Heap {static_cast<int32_t>(begin), 0});
        return static_cast<int32_t>(m_keys.size() - 1);
    }

    // The slot of end `end` (of entry end / 2) for its point or its coordinates key.
    static size_t SlotOf(size_t end, bool coordinates)
    {
        return Slots * (end / 2) + (coordinates ? 2 : 0) + end % 2;
    }

    int32_t KeyOf(size_t slot) const
    {
        const End& end = m_ends[2 * (slot / Slots) + slot % 2];
        return slot % Slots < 2 ? end.pointKey : end.coordinatesKey;
    }

    size_t Top(int32_t key) const
    {
        return static_cast<size_t>(m_heap[static_cast<size_t>(m_keys[static_cast<size_t>(key)].begin)]) / Slots;
    }
    int32_t PositionAt(const Heap& heap, size_t at) const
    {
        return m_position[static_cast<size_t>(m_heap[static_cast<size_t>(heap.begin) + at]) / Slots];
    }
    void Place(const Heap& heap, size_t at, size_t slot)
    {
        m_heap[static_cast<size_t>(heap.begin) + at] = static_cast<int32_t>(slot);
        m_heapIndex[slot] = static_cast<int32_t>(at);
    }

    void Erase(size_t slot)
    {
        const int32_t key = KeyOf(slot);
        Heap& heap = m_keys[static_cast<size_t>(key)];
        const auto at = static_cast<size_t>(m_heapIndex[slot]);
        m_heapIndex[slot] = -1;
        const auto last = static_cast<size_t>(--heap.size);
        if (at == last)
            return;
        // The last entry fills the gap and goes up or down to where it belongs.
        const auto moved = static_cast<size_t>(m_heap[static_cast<size_t>(heap.begin) + last]);
        Place(heap, at, moved);
        SiftUp(key, at);
        SiftDown(key, static_cast<size_t>(m_heapIndex[moved]));
    }

    void SiftUp(int32_t key, size_t at)
    {
        const Heap& heap = m_keys[static_cast<size_t>(key)];
        const auto slot = static_cast<size_t>(m_heap[static_cast<size_t>(heap.begin) + at]);
        const int32_t position = m_position[slot / Slots];
        while (at > 0) {
            const size_t parent = (at - 1) / 2;
            if (PositionAt(heap, parent) <= position)
                break;
            Place(heap, at, static_cast<size_t>(m_heap[static_cast<size_t>(heap.begin) + parent]));
            at = parent;
        }
        Place(heap, at, slot);
    }

    void SiftDown(int32_t key, size_t at)
    {
        const Heap& heap = m_keys[static_cast<size_t>(key)];
        const auto size = static_cast<size_t>(heap.size);
        const auto slot = static_cast<size_t>(m_heap[static_cast<size_t>(heap.begin) + at]);
        const int32_t position = m_position[slot / Slots];
        for (size_t child = 2 * at + 1; child < size; child = 2 * at + 1) {
            if (child + 1 < size && PositionAt(heap, child + 1) < PositionAt(heap, child))
                ++child;
            if (position <= PositionAt(heap, child))
                break;
            Place(heap, at, static_cast<size_t>(m_heap[static_cast<size_t>(heap.begin) + child]));
            at = child;
        }
        Place(heap, at, slot);
    }

    size_t m_size;
    std::unique_ptr<End[]> m_ends;         // two per entry: first, last
    std::unique_ptr<int32_t[]> m_entryAt;  // by position
    std::unique_ptr<int32_t[]> m_position; // by entry
    std::unique_ptr<int32_t[]> m_heapIndex; // by slot: where in its key's heap, -1 when in none
    std::vector<Heap> m_keys;
    std::vector<int32_t> m_heap; // slots, each key's heap a range of it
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
    if (n < 2)
        return false;
    EndIndex ends(list, lines, points);
    const int32_t start = ends.First(0).point;
    EndIndex::End end = ends.Last(0);
    bool severalRings = false;
    for (size_t i = 1; i < n; ++i) {
        const size_t found = ends.Find(end);
        if (found == n) {
            severalRings = true;
            end = ends.Last(ends.Take(i));
            continue;
        }
        const size_t entry = ends.Take(found);
        if (found != i)
            ends.Move(i, found);
        std::swap(list[i], list[found]);
        const EndIndex::End& first = ends.First(entry);
        const EndIndex::End& last = ends.Last(entry);
        const bool firstMatches =
            first.point == end.point || (last.point != end.point && EndIndex::SameCoordinates(first, end));
        end = firstMatches ? last : first;
        if (end.point == start && i >= 3 && i + 2 <= n) {
            severalRings = true;
            end = ends.Last(ends.Take(i + 1));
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

bool VfkMapData::HasDrawing() const
{
    return !m_parcels.empty() || !m_parcelBoundaries.empty() || !m_bpej.empty() || !m_buildings.empty()
        || !m_otherTexts.empty() || !m_innerLines.empty();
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
