/*
 * Turns a catalogue fill into a host fill record plus the handles of its definition, and compares
 * the result with a fill the host already has. FillFromRecord comes first because it zeroes the
 * line and arc counts, which the two build functions then set together with their handles.
 * IsSameFill compares the records alone, while IsSameVectorFill and IsSameSymbolFill compare the
 * contents of the definitions. Those two go by the new record's counts, so a full comparison needs
 * IsSameFill as well.
 */
#include "CatalogueAttributes/FillRecords.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Api/AttributeTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Catalogue/FillStruct.h"
#include "Catalogue/SymbolFillArc.h"
#include "Catalogue/SymbolFillLine.h"
#include "GS/Blocks.h"
#include "GS/UniString.h"

namespace {

constexpr std::size_t kPatternBytes = 8;

// The value of a hexadecimal digit; -1 for another character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two characters as a hexadecimal number: the leading part that parses, 0 for none.
UInt8 HexByte(char high, char low)
{
    // A bad first digit gives 0 whatever follows, and a bad second one leaves the first as the
    // whole value: "1F" gives 31, "1G" gives 1 and "G1" gives 0.
    const int first = HexDigit(high);
    if (first < 0)
        return 0;
    const int second = HexDigit(low);
    return static_cast<UInt8>(second < 0 ? first : first * 16 + second);
}

bool SameDouble(double a, double b)
{
    return a == b;
}

// Any two spacings at or below the limit match, so 0 and 0.00002 are equal while 0.00002 and
// 0.00003 are not.
bool SameSpacing(double a, double b)
{
    return a == b || (a <= FillRecords::kSpacingTolerance && b <= FillRecords::kSpacingTolerance);
}

bool SameCoord(const Host::Coord& a, const Host::Coord& b)
{
    return SameDouble(a.x, b.x) && SameDouble(a.y, b.y);
}

template <typename T>
std::size_t HandleCount(T** handle)
{
    return GS::GetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T);
}

// Copies the items into a handle that the receiving definition then holds. An empty list still
// asks for a handle, of zero bytes, since the callers take a null result for a failed allocation.
template <typename T>
T** NewItems(const std::vector<T>& items)
{
    return reinterpret_cast<T**>(GS::NewHandleFrom(items.data(), items.size() * sizeof(T)));
}

// The stored definition of the fill the new header names, released with the object.
class StoredDefinition {
public:
    explicit StoredDefinition(const API_Attribute& fill)
        : m_error(ACAPI_Attribute_GetDef(Host::FillAttribute, fill.header.index, &m_definition))
    {
    }
    ~StoredDefinition() { ACAPI_DisposeAttrDefsHdls(&m_definition); }
    StoredDefinition(const StoredDefinition&) = delete;
    StoredDefinition& operator=(const StoredDefinition&) = delete;
    bool Read() const { return m_error == NoError; }
    const API_AttributeDef& Get() const { return m_definition; }

private:
    // Must stay above m_error: members are initialised in the order of their declaration, and the
    // call that yields m_error already writes into this one.
    API_AttributeDef m_definition;
    GSErrCode m_error;
};

// partOffset takes no part, because equal parts can start at different places in two length lists;
// IsSameVectorFill compares the parts themselves.
bool SameLine(const Host::FillLine& a, const Host::FillLine& b)
{
    return SameDouble(a.frequency, b.frequency) && SameDouble(a.direction, b.direction) && SameDouble(a.offset, b.offset) &&
           SameDouble(a.offsetX, b.offsetX) && SameDouble(a.offsetY, b.offsetY) && a.partCount == b.partCount;
}

// The line's part lengths, as far as the lengths handle holds them; false when it ends early.
bool PartLengths(const Host::FillLine& line, double** lengths, std::vector<double>& parts)
{
    const std::size_t count = HandleCount(lengths);
    // The offset is widened before the addition, so the sum cannot overflow 32 signed bits. With 5
    // lengths, offset 3 and count 2 just fit, while count 3 fails.
    if (line.partOffset < 0 || static_cast<std::size_t>(line.partOffset) + line.partCount > count)
        return false;
    parts.assign(*lengths + line.partOffset, *lengths + line.partOffset + line.partCount);
    return true;
}

} // namespace

namespace FillRecords {

// Leaves kindFlags as the caller set it, though IsSameFill compares it, and leaves the bit pattern
// and texture name alone when the record has none, so the attribute has to arrive initialised.
void FillFromRecord(const FillStruct& record, API_Attribute& attribute)
{
    Host::FillData& fill = attribute.fill;
    attribute.header.flags = static_cast<UInt16>(record.flags);
    fill.kind = record.kind == FillStruct::kVectorFill ? 0 : record.kind == FillStruct::kSymbolFill ? 1 : 2;
    if (!record.bitPattern.empty())
        ParseFillBitPattern(attribute, record.bitPattern);
    fill.spacingX = record.xSpacing;
    fill.spacingY = record.ySpacing;
    fill.angle = record.angle;
    fill.lineCount = fill.lineFlags = fill.arcCount = fill.arcFlags = 0;
    fill.firstCoordinate = {record.c1.x, record.c1.y};
    fill.secondCoordinate = {record.c2.x, record.c2.y};
    if (!record.textureName.empty()) {
        const std::u16string units = GS::UniString::FromUtf8(record.textureName).Units();
        const std::size_t length = std::min(units.size(), std::size(fill.textureName) - 1);
        std::copy(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(length), fill.textureName);
    }
    fill.textureStatus = static_cast<Int16>(record.textureStatus);
    fill.textureSizeX = record.textureXSize;
    fill.textureSizeY = record.textureYSize;
    fill.textureRotation = record.textureRotation;
    fill.percent = record.percent;
}

} // namespace FillRecords

// Text that runs out early leaves the remaining bytes as they were: "FF0" sets byte 0 to 255, and
// byte 1 is untouched because its second digit would be at index 3.
void ParseFillBitPattern(API_Attribute& attribute, const std::string& text)
{
    for (std::size_t i = 0; i < kPatternBytes && 2 * i + 1 < text.size(); ++i)
        attribute.fill.bitPattern[i] = HexByte(text[2 * i], text[2 * i + 1]);
}

GSErrCode BuildVectorFillDefinition(API_Attribute& attribute, API_AttributeDef& definition, const FillStruct& record)
{
    std::vector<Host::FillLine> lines;
    std::vector<double> lengths;
    for (const FillLineStruct& line : record.vectorLines) {
        // The first test keeps the count within its 16 bits, where 65536 would wrap to 0, and the
        // second keeps the offsets within 32 bits. Both fail before a handle is made, so the
        // definition is still untouched.
        if (line.partLengths.size() > FillRecords::kMaxPartLengths || lengths.size() > INT32_MAX - line.partLengths.size())
            return APIERR_BADPARS;
        // The line has to be added before its parts, because its offset is the number of lengths
        // gathered so far: lines of 2 and 3 parts get offsets 0 and 2.
        lines.push_back({line.frequency, line.angle, line.offsetLine, line.offset.x, line.offset.y,
            static_cast<UInt16>(line.partLengths.size()), static_cast<Int32>(lengths.size())});
        lengths.insert(lengths.end(), line.partLengths.begin(), line.partLengths.end());
    }
    attribute.fill.lineCount = static_cast<Int32>(lines.size());
    definition.fillLines = NewItems(lines);
    definition.lineLengths = NewItems(lengths);
    // When just one handle could be made it stays in the definition, so the caller has to release
    // the definition after an error too.
    return definition.fillLines == nullptr || definition.lineLengths == nullptr ? FillRecords::kOutOfMemory : NoError;
}

GSErrCode BuildSymbolFillDefinition(API_Attribute& attribute, API_AttributeDef& definition, const FillStruct& record)
{
    std::vector<Host::SymbolLine> lines;
    std::vector<Host::SymbolArc> arcs;
    for (const std::unique_ptr<SymbolFillItem>& item : record.symbolItems) {
        // Class and kind must agree; an item where they do not, or a null one, is skipped. The
        // cast is tested first, which keeps item->kind from being read through a null pointer.
        if (const auto* line = dynamic_cast<const SymbolFillLine*>(item.get()); line != nullptr && item->kind == SymbolFillItem::kLine)
            lines.push_back({{line->begin.x, line->begin.y}, {line->end.x, line->end.y}});
        else if (const auto* arc = dynamic_cast<const SymbolFillArc*>(item.get()); arc != nullptr && item->kind == SymbolFillItem::kArc)
            arcs.push_back({{arc->begin.x, arc->begin.y}, {arc->origin.x, arc->origin.y}, arc->angle});
    }
    attribute.fill.lineCount = static_cast<Int32>(lines.size());
    attribute.fill.arcCount = static_cast<Int32>(arcs.size());
    definition.symbolLines = NewItems(lines);
    definition.symbolArcs = NewItems(arcs);
    // The lists without content get handles too. Success is judged after all five attempts, so a
    // failure can leave some handles set for the caller to release.
    definition.symbolHotspots = GS::NewHandle(0);
    definition.symbolFills = GS::NewHandle(0);
    definition.symbolPolygons = GS::NewHandle(0);
    const bool made = definition.symbolLines != nullptr && definition.symbolArcs != nullptr &&
                      definition.symbolHotspots != nullptr && definition.symbolFills != nullptr &&
                      definition.symbolPolygons != nullptr;
    return made ? NoError : FillRecords::kOutOfMemory;
}

bool IsSameBitPattern(const API_Attribute& newFill, const API_Attribute& existing)
{
    return std::memcmp(newFill.fill.bitPattern, existing.fill.bitPattern, kPatternBytes) == 0;
}

bool IsSameFill(const API_Attribute& newFill, const API_Attribute& existing)
{
    const Host::FillData& a = newFill.fill;
    const Host::FillData& b = existing.fill;
    if (newFill.header.type != existing.header.type ||
        GS::CHCompareTexts(newFill.header.name, existing.header.name, 1) != 0 ||
        newFill.header.flags != existing.header.flags || a.kindFlags != b.kindFlags || !SameDouble(a.percent, b.percent) ||
        a.kind != b.kind || !IsSameBitPattern(newFill, existing))
        return false;
    if (a.lineCount != b.lineCount || a.lineFlags != b.lineFlags || a.arcCount != b.arcCount || a.arcFlags != b.arcFlags)
        return false;
    if (!SameSpacing(a.spacingX, b.spacingX) || !SameSpacing(a.spacingY, b.spacingY) || !SameDouble(a.angle, b.angle))
        return false;
    // Texture sizes count only when the status, already found equal, is not 0; the rotation below
    // counts in either case.
    if (a.textureStatus != b.textureStatus ||
        (a.textureStatus != 0 && (!SameDouble(a.textureSizeX, b.textureSizeX) || !SameDouble(a.textureSizeY, b.textureSizeY))))
        return false;
    return SameDouble(a.textureRotation, b.textureRotation) && SameCoord(a.firstCoordinate, b.firstCoordinate) &&
           SameCoord(a.secondCoordinate, b.secondCoordinate);
}

bool IsSameSymbolFill(const API_Attribute& newFill, const API_AttributeDef& newDefinition)
{
    const StoredDefinition stored(newFill);
    if (!stored.Read())
        return false;
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // number.
    const std::size_t lines = static_cast<std::size_t>(std::max(newFill.fill.lineCount, 0));
    const std::size_t arcs = static_cast<std::size_t>(std::max(newFill.fill.arcCount, 0));
    // The lists on both sides must hold the counted items before the loops index them, as the
    // counts describe the new record and prove nothing about the stored lists.
    if (HandleCount(stored.Get().symbolLines) < lines || HandleCount(newDefinition.symbolLines) < lines ||
        HandleCount(stored.Get().symbolArcs) < arcs || HandleCount(newDefinition.symbolArcs) < arcs)
        return false;
    for (std::size_t i = 0; i < lines; ++i) {
        const Host::SymbolLine& a = (*newDefinition.symbolLines)[i];
        const Host::SymbolLine& b = (*stored.Get().symbolLines)[i];
        if (!SameCoord(a.begin, b.begin) || !SameCoord(a.end, b.end))
            return false;
    }
    for (std::size_t i = 0; i < arcs; ++i) {
        const Host::SymbolArc& a = (*newDefinition.symbolArcs)[i];
        const Host::SymbolArc& b = (*stored.Get().symbolArcs)[i];
        if (!SameCoord(a.begin, b.begin) || !SameCoord(a.origin, b.origin) || !SameDouble(a.angle, b.angle))
            return false;
    }
    return true;
}

bool IsSameVectorFill(const API_Attribute& newFill, const API_AttributeDef& newDefinition)
{
    const StoredDefinition stored(newFill);
    if (!stored.Read())
        return false;
    const std::size_t lines = static_cast<std::size_t>(std::max(newFill.fill.lineCount, 0));
    if (HandleCount(stored.Get().fillLines) < lines || HandleCount(newDefinition.fillLines) < lines)
        return false;
    // Lines are compared by position, so the same lines in another order make a different fill.
    for (std::size_t i = 0; i < lines; ++i) {
        const Host::FillLine& a = (*newDefinition.fillLines)[i];
        const Host::FillLine& b = (*stored.Get().fillLines)[i];
        std::vector<double> newParts;
        std::vector<double> storedParts;
        // Each line reads its parts from its own definition, and a range that the lengths there
        // cannot cover makes the fills different.
        if (!SameLine(a, b) || !PartLengths(a, newDefinition.lineLengths, newParts) ||
            !PartLengths(b, stored.Get().lineLengths, storedParts) || newParts != storedParts)
            return false;
    }
    return true;
}
