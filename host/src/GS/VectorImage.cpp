/*
 * Keeps the records of an image in one list per kind, plus an order list of kinds, and turns the
 * whole into flat bytes and back. An Add method pushes to its kind's list and to the order list
 * together, so the nth entry of a kind in the order stands for the nth element of that kind's
 * list; Items rebuilds the mixed sequence from this rule. Export walks Items and writes tagged
 * records through Writer, and Import replays the tags through Reader into a fresh image. A
 * record's Write and Read functions must handle the same fields in the same sequence, because the
 * bytes carry no field names.
 */
#include "GS/VectorImage.h"

#include <cstring>
#include <map>
#include <type_traits>

#include "GS/Blocks.h"

namespace {

// Four separate characters without a terminating NUL, so sizeof and the loops over it cover
// exactly four bytes.
constexpr char kMagic[4] = {'K', 'X', 'V', 'I'};
// No list of an image read back is longer than this: damaged bytes cannot ask
// for more memory than the handle could describe.
constexpr std::size_t kMaxListLength = std::size_t(1) << 24;

// Collects values in the machine's own byte order and without padding, since structs are put field
// by field and not copied whole.
class Writer {
public:
    // The declared type of a field sets its width in the bytes: an Int16 takes two, a double
    // eight. Changing a field's type therefore changes the format, for Reader as well.
    template <typename T>
    void Put(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        const char* bytes = reinterpret_cast<const char*>(&value);
        m_bytes.append(bytes, sizeof value);
    }
    void Put(const Host::Coord& c) { Put(c.x), Put(c.y); }
    // The flag goes out as one UInt8, so a pen takes three bytes, as Reader expects.
    void Put(const ExtendedPen& pen) { Put(pen.index), Put(static_cast<UInt8>(pen.overridden)); }
    template <typename T>
    void PutList(const std::vector<T>& items)
    {
        Put(static_cast<UInt32>(items.size()));
        for (const T& item : items)
            PutItem(item);
    }
    void PutItem(UInt32 value) { Put(value); }
    void PutItem(double value) { Put(value); }
    void PutItem(const Host::Coord& c) { Put(c); }
    // An edge takes 8 bytes here against 12 in a profile block, because its reserved field stays
    // out.
    void PutItem(const ProfileEdgeData& e) { Put(e.pen), Put(e.lineType), Put(e.material), Put(e.flags); }
    void PutItem(const SplineControlPoint& p) { Put(p.position), Put(p.previousLength), Put(p.nextLength), Put(p.angle); }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Walks bytes it does not own, so they must stay alive and in place while it reads. m_position
// never passes m_size, which keeps the unsigned subtractions in the checks from wrapping round.
class Reader {
public:
    Reader(const char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    template <typename T>
    void Get(T& value)
    {
        static_assert(std::is_arithmetic_v<T>);
        // Checked before copying, so a record cut short throws and the position stays where it
        // was: with 3 bytes left, a UInt32 is refused.
        if (m_size - m_position < sizeof value)
            throw VectorImageException("vector image bytes end inside a record");
        // Copied and not read through a cast pointer, because a field may start at any offset,
        // such as right after a one-byte tag.
        std::memcpy(&value, m_bytes + m_position, sizeof value);
        m_position += sizeof value;
    }
    // Chosen over the template for bool fields. Any nonzero byte counts as true; copying a raw
    // byte such as 2 straight into a bool would be undefined.
    void Get(bool& value)
    {
        UInt8 byte = 0;
        Get(byte);
        value = byte != 0;
    }
    void Get(Host::Coord& c) { Get(c.x), Get(c.y); }
    void Get(ExtendedPen& pen) { Get(pen.index), Get(pen.overridden); }
    template <typename T>
    void GetList(std::vector<T>& items)
    {
        UInt32 count = 0;
        Get(count);
        // An item takes at least one byte, so a count above the bytes left must be wrong, and it
        // is refused before resize allocates for it. With 100 bytes left, a count of 101 throws
        // here, while 50 doubles pass and fail in Get at the thirteenth.
        if (count > kMaxListLength || count > m_size - m_position)
            throw VectorImageException("vector image list longer than its bytes");
        items.resize(count);
        for (T& item : items)
            GetItem(item);
    }
    void GetItem(UInt32& value) { Get(value); }
    void GetItem(double& value) { Get(value); }
    void GetItem(Host::Coord& c) { Get(c); }
    void GetItem(ProfileEdgeData& e) { Get(e.pen), Get(e.lineType), Get(e.material), Get(e.flags); }
    void GetItem(SplineControlPoint& p) { Get(p.position), Get(p.previousLength), Get(p.nextLength), Get(p.angle); }
    bool AtEnd() const { return m_position == m_size; }

private:
    const char* m_bytes;
    std::size_t m_size;
    std::size_t m_position = 0;
};

void WriteLine(Writer& w, const Sy_LinType& l)
{
    w.Put(l.recordLength), w.Put(l.recordType), w.Put(l.drawIndex), w.Put(l.lineType), w.Put(l.inIndex);
    w.Put(l.begin), w.Put(l.end), w.Put(l.determination), w.Put(l.profileSpecification);
    w.Put(l.renovation2D), w.Put(l.specification3D), w.Put(l.pen), w.Put(l.layer);
}

void ReadLine(Reader& r, Sy_LinType& l)
{
    // recordLength comes back as a plain value and does not steer the reader, whose steps follow
    // from the field types alone.
    r.Get(l.recordLength), r.Get(l.recordType), r.Get(l.drawIndex), r.Get(l.lineType), r.Get(l.inIndex);
    r.Get(l.begin), r.Get(l.end), r.Get(l.determination), r.Get(l.profileSpecification);
    r.Get(l.renovation2D), r.Get(l.specification3D), r.Get(l.pen), r.Get(l.layer);
}

void WriteArc(Writer& w, const Sy_ArcType& a)
{
    w.Put(a.layer), w.Put(a.pen), w.Put(a.origin), w.Put(a.begin), w.Put(a.end), w.Put(a.radius);
}

void ReadArc(Reader& r, Sy_ArcType& a)
{
    r.Get(a.layer), r.Get(a.pen), r.Get(a.origin), r.Get(a.begin), r.Get(a.end), r.Get(a.radius);
}

void WriteHotspot(Writer& w, const Sy_HotType& h)
{
    w.Put(h.position), w.Put(h.id);
}

void ReadHotspot(Reader& r, Sy_HotType& h)
{
    r.Get(h.position), r.Get(h.id);
}

void WriteHatch(Writer& w, const ProfileHatch& h)
{
    w.Put(static_cast<UInt8>(h.contourVisible)), w.Put(h.contourPen), w.Put(h.contourLineType);
    w.Put(h.buildingMaterial), w.Put(h.fill), w.Put(h.fillForegroundPen), w.Put(h.fillBackgroundPen);
    w.Put(h.hatchFlags), w.Put(h.hatchKind);
    w.Put(h.guid.time_low), w.Put(h.guid.time_mid), w.Put(h.guid.time_hi_and_version);
    for (UInt8 byte : h.guid.clock_and_node)
        w.Put(byte);
    for (double value : h.transformation.matrix)
        w.Put(value);
    w.Put(h.transformation.offset), w.Put(static_cast<UInt8>(h.transformation.global));
    // The counts are written as values beside the lists' own lengths. A contourCount of 3 with two
    // contour ends goes out as 3, then a list length of 2, and ReadHatch restores both.
    w.Put(h.contourCount), w.PutList(h.contourEnds), w.PutList(h.coordinates), w.PutList(h.arcs);
    w.Put(h.coordinateCount), w.Put(h.plane.a), w.Put(h.plane.b), w.Put(h.plane.c), w.Put(h.plane.d);
    w.Put(h.displayOrder), w.Put(h.drawIndex);
    w.Put(h.profile.version), w.Put(h.profile.cutPen), w.Put(h.profile.cutLineType), w.Put(h.profile.flags);
    w.PutList(h.edges), w.Put(h.reserved1), w.Put(h.reserved2);
}

void ReadHatch(Reader& r, ProfileHatch& h)
{
    r.Get(h.contourVisible), r.Get(h.contourPen), r.Get(h.contourLineType);
    r.Get(h.buildingMaterial), r.Get(h.fill), r.Get(h.fillForegroundPen), r.Get(h.fillBackgroundPen);
    r.Get(h.hatchFlags), r.Get(h.hatchKind);
    r.Get(h.guid.time_low), r.Get(h.guid.time_mid), r.Get(h.guid.time_hi_and_version);
    for (UInt8& byte : h.guid.clock_and_node)
        r.Get(byte);
    for (double& value : h.transformation.matrix)
        r.Get(value);
    r.Get(h.transformation.offset), r.Get(h.transformation.global);
    r.Get(h.contourCount), r.GetList(h.contourEnds), r.GetList(h.coordinates), r.GetList(h.arcs);
    r.Get(h.coordinateCount), r.Get(h.plane.a), r.Get(h.plane.b), r.Get(h.plane.c), r.Get(h.plane.d);
    r.Get(h.displayOrder), r.Get(h.drawIndex);
    r.Get(h.profile.version), r.Get(h.profile.cutPen), r.Get(h.profile.cutLineType), r.Get(h.profile.flags);
    r.GetList(h.edges), r.Get(h.reserved1), r.Get(h.reserved2);
}

// The edges the profile block holds after its item: exactly `count`, or an error.
std::vector<ProfileEdgeData> ReadEdges(GSConstHandle profile, std::size_t count, ProfileItem& item)
{
    const std::size_t size = GS::GetHandleSize(profile);
    // Four coordinates need 80 + 4 * 12 = 128 bytes; a longer block passes and its surplus is
    // ignored. The handle is dereferenced only after this check.
    if (size < sizeof(ProfileItem) + count * sizeof(ProfileEdgeData))
        throw VectorImageException("profile block too short for the hatch's edges");
    std::memcpy(&item, *profile, sizeof item);
    std::vector<ProfileEdgeData> edges(count);
    // An empty vector's data() may be null, which memcpy must not receive even for zero bytes.
    if (count > 0)
        std::memcpy(edges.data(), *profile + sizeof(ProfileItem), count * sizeof(ProfileEdgeData));
    return edges;
}

} // namespace

ProfileItem::ProfileItem(Int16 cutPen, Int16 cutLineType, Int32 flags) : cutPen(cutPen), cutLineType(cutLineType), flags(flags) {}

bool ProfileItem::operator==(const ProfileItem& other) const
{
    // The reserved bytes stay out of the comparison. Export does not write them either, so they
    // cannot make an image read back differ from its source.
    return version == other.version && cutPen == other.cutPen && cutLineType == other.cutLineType && flags == other.flags;
}

void VectorImage::AddLineRec(const Sy_LinType& line)
{
    m_lines.push_back(line);
    m_order.push_back(VectorImageItem::Line);
}

void VectorImage::AddArcRec(const Sy_ArcType& arc)
{
    m_arcs.push_back(arc);
    m_order.push_back(VectorImageItem::Arc);
}

void VectorImage::AddHotspotRec(const Sy_HotType& hotspot)
{
    m_hotspots.push_back(hotspot);
    m_order.push_back(VectorImageItem::Hotspot);
}

void VectorImage::AddSplineRec(const Sy_SplineType& spline)
{
    m_splines.push_back(spline);
    m_order.push_back(VectorImageItem::Spline);
}

// Completes the hatch before touching the image, so a throw from the count check or from ReadEdges
// leaves both the hatch list and the order list as they were.
void VectorImage::AddHatchWhole(bool contourVisible, const ExtendedPen& contourPen, Int16 contourLineType,
    Int16 buildingMaterial, Int16 fill, const ExtendedPen& fillForegroundPen, const ExtendedPen& fillBackgroundPen,
    Int16 hatchFlags, Int16 hatchKind, const API_Guid& guid, const HatchTransformation& transformation, Int32 contourCount,
    const std::vector<UInt32>& contourEnds, const std::vector<Host::Coord>& coordinates, const std::vector<double>* arcs,
    Int32 coordinateCount, const PlaneEquation& plane, Int32 displayOrder, Int32 drawIndex, GSConstHandle profile,
    Int32 reserved1, Int32 reserved2)
{
    if (contourCount < 0 || coordinateCount < 0)
        throw VectorImageException("negative hatch count");
    // The initialisers follow ProfileHatch's member order, so a member added or moved there must
    // be matched here. A null arcs pointer becomes an empty list; the profile and edges are
    // placeholders until ReadEdges fills them.
    ProfileHatch hatch{contourVisible, contourPen, contourLineType, buildingMaterial, fill, fillForegroundPen,
        fillBackgroundPen, hatchFlags, hatchKind, guid, transformation, contourCount, contourEnds, coordinates,
        arcs == nullptr ? std::vector<double>() : *arcs, coordinateCount, plane, displayOrder, drawIndex, ProfileItem(),
        {}, reserved1, reserved2};
    hatch.edges = ReadEdges(profile, coordinates.size(), hatch.profile);
    m_hatches.push_back(std::move(hatch));
    m_order.push_back(VectorImageItem::Hatch);
}

// Counts the records seen so far of each kind; a kind's first lookup in the map creates its
// counter at 0. The order Line, Arc, Line gives (Line, 0), (Arc, 0), (Line, 1).
std::vector<VectorImageItem> VectorImage::Items() const
{
    std::vector<VectorImageItem> items;
    std::map<VectorImageItem::Kind, std::size_t> next;
    for (const VectorImageItem::Kind kind : m_order)
        items.push_back(VectorImageItem{kind, next[kind]++});
    return items;
}

// Lays out the magic, a UInt32 record count, then for each record one tag byte, which is its Kind
// value, and the record's fields. Import depends on this layout.
GSHandle VectorImage::Export() const
{
    Writer w;
    for (char c : kMagic)
        w.Put(c);
    w.Put(static_cast<UInt32>(m_order.size()));
    for (const VectorImageItem& item : Items()) {
        w.Put(static_cast<UInt8>(item.kind));
        switch (item.kind) {
        case VectorImageItem::Line: WriteLine(w, m_lines[item.index]); break;
        case VectorImageItem::Hatch: WriteHatch(w, m_hatches[item.index]); break;
        case VectorImageItem::Arc: WriteArc(w, m_arcs[item.index]); break;
        case VectorImageItem::Hotspot: WriteHotspot(w, m_hotspots[item.index]); break;
        case VectorImageItem::Spline: w.PutList(m_splines[item.index].points); break;
        }
    }
    return GS::NewHandleFrom(w.Bytes().data(), w.Bytes().size());
}

void VectorImage::Import(GSConstHandle handle)
{
    const std::size_t size = GS::GetHandleSize(handle);
    // An empty handle is not dereferenced; the first Get then throws because no bytes are left.
    Reader r(size == 0 ? nullptr : *handle, size);
    char magic[4] = {};
    for (char& c : magic)
        r.Get(c);
    if (std::memcmp(magic, kMagic, sizeof magic) != 0)
        throw VectorImageException("not a vector image");
    UInt32 count = 0;
    r.Get(count);
    // Records go into a separate image that replaces this one only after the last check, so
    // damaged bytes throw and leave the current content unchanged.
    VectorImage image;
    // The count needs no limit of its own: a pass consumes at least its tag byte, so too high a
    // count soon runs out of bytes and throws.
    for (UInt32 i = 0; i < count; ++i) {
        UInt8 tag = 0;
        r.Get(tag);
        switch (tag) {
        case VectorImageItem::Line: ReadLine(r, image.m_lines.emplace_back()); break;
        case VectorImageItem::Hatch: ReadHatch(r, image.m_hatches.emplace_back()); break;
        case VectorImageItem::Arc: ReadArc(r, image.m_arcs.emplace_back()); break;
        case VectorImageItem::Hotspot: ReadHotspot(r, image.m_hotspots.emplace_back()); break;
        case VectorImageItem::Spline: r.GetList(image.m_splines.emplace_back().points); break;
        default: throw VectorImageException("unknown vector image record");
        }
        // Reached only with a tag the switch knows, so the cast yields a declared Kind.
        image.m_order.push_back(static_cast<VectorImageItem::Kind>(tag));
    }
    // Too low a count would otherwise drop the remaining records unnoticed.
    if (!r.AtEnd())
        throw VectorImageException("bytes after the vector image");
    *this = std::move(image);
}

bool VectorImage::operator==(const VectorImage& other) const
{
    // The order has to be compared too: Line, Arc and Arc, Line can have identical lists and still
    // be different images.
    return m_order == other.m_order && m_lines == other.m_lines && m_hatches == other.m_hatches &&
           m_arcs == other.m_arcs && m_hotspots == other.m_hotspots && m_splines == other.m_splines;
}
