#include "Drawing/VfkParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iostream>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Addon/MKXProgressListener.h"
#include "Drawing/VfkMapData.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/FileAccess.h"
#include "Text/CLocaleNumbers.h"

namespace {

using Field = std::string_view;

enum class Kind {
    None,
    CadastralArea,
    Point,
    Connection,
    CoordinateVertex,
    ParcelBoundary,
    ParcelArea,
    BuildingArea,
    OtherElement,
    BpejBoundary,
    BpejLabel,
    BuildingType,
    Building,
    DefinitionPoint
};

constexpr int MaxColumns = 10;

struct ColumnSpec {
    const char* name;
    bool required;
};

struct BlockSpec {
    const char* name;
    Kind kind;
    std::vector<ColumnSpec> columns; // a kind's column positions below index this list
};

// The text columns that OP, DPM and OBPEJ rows share, after their own.
#define KX_VFK_TEXT_COLUMNS                                                                                            \
    {"TEXT", false}, {"UHEL", false}, {"VELIKOST", false}, {"VZTAZNY_BOD", false}, {"SOURADNICE_X", false},            \
    {                                                                                                                  \
        "SOURADNICE_Y", false                                                                                          \
    }

const std::vector<BlockSpec>& Blocks()
{
    static const std::vector<BlockSpec> blocks = {
        {"SOBR", Kind::Point, {{"ID", true}, {"SOURADNICE_X", true}, {"SOURADNICE_Y", true}}},
        {"SBP", Kind::Connection,
            {{"BP_ID", true}, {"PORADOVE_CISLO_BODU", true}, {"PARAMETRY_SPOJENI", true}, {"HP_ID", false},
                {"OB_ID", false}, {"DPM_ID", false}}},
        {"SBM", Kind::CoordinateVertex,
            {{"PORADOVE_CISLO_BODU", true}, {"SOURADNICE_X", true}, {"SOURADNICE_Y", true}, {"OP_ID", false},
                {"DPM_ID", false}, {"HBPEJ_ID", false}}},
        {"HP", Kind::ParcelBoundary, {{"ID", true}, {"PAR_ID_1", true}, {"PAR_ID_2", true}, {"TYPPPD_KOD", true}}},
        {"OP", Kind::ParcelArea, {{"PAR_ID", true}, {"OPAR_TYPE", true}, {"TYPPPD_KOD", true}, KX_VFK_TEXT_COLUMNS}},
        {"OB", Kind::BuildingArea,
            {{"ID", true}, {"BUD_ID", true}, {"OBRBUD_TYPE", true}, {"TYPPPD_KOD", true}, {"UHEL", false},
                {"VELIKOST", false}, {"SOURADNICE_X", false}, {"SOURADNICE_Y", false}}},
        {"DPM", Kind::OtherElement, {{"ID", true}, {"DPM_TYPE", true}, {"TYPPPD_KOD", true}, KX_VFK_TEXT_COLUMNS}},
        {"HBPEJ", Kind::BpejBoundary, {{"ID", true}, {"BPEJ_KOD_HRANICE_1", true}, {"BPEJ_KOD_HRANICE_2", true}}},
        {"OBPEJ", Kind::BpejLabel, {{"BPEJ_KOD", true}, {"TYPPPD_KOD", true}, KX_VFK_TEXT_COLUMNS}},
        {"TYPBUD", Kind::BuildingType, {{"KOD", true}, {"NAZEV", true}, {"ZKRATKA", false}}},
        {"BUD", Kind::Building, {{"ID", true}, {"TYPBUD_KOD", true}, {"CISLO_DOMOVNI", false}}},
        {"OBDEBO", Kind::DefinitionPoint, {{"BUD_ID", true}, {"SOURADNICE_X", false}, {"SOURADNICE_Y", false}}},
        {"KATUZE", Kind::CadastralArea, {}},
    };
    return blocks;
}
#undef KX_VFK_TEXT_COLUMNS

// Column positions within each kind's column list.
namespace Col {
enum Point { PointId, PointX, PointY };
enum Connection { ConnPoint, ConnOrdinal, ConnParameters, ConnParcel, ConnBuilding, ConnOther };
enum Vertex { VertexOrdinal, VertexX, VertexY, VertexParcelArea, VertexOther, VertexBpej };
enum Boundary { BoundaryId, BoundaryFirst, BoundarySecond, BoundaryType };
enum Area { AreaOwner, AreaKind, AreaType, AreaText };
enum Building {
    BuildingId,
    BuildingOwner,
    BuildingKind,
    BuildingType,
    BuildingAngle,
    BuildingSize,
    BuildingX,
    BuildingY
};
enum Label { LabelCode, LabelType, LabelText };
enum Type { TypeCode, TypeName, TypeAbbreviation };
enum House { HouseId, HouseType, HouseNumber };
enum Definition { DefinitionOwner, DefinitionX, DefinitionY };
} // namespace Col

// Positions (in a kind's column list) of the columns a text is built from; -1
// for a column the kind does not read.
struct TextLayout {
    int type, text, angle, size, reference, x, y;
};

// The shared text columns that start at position `text`.
constexpr TextLayout SharedTextLayout(int type, int text)
{
    return TextLayout {type, text, text + 1, text + 2, text + 3, text + 4, text + 5};
}

constexpr TextLayout BuildingSymbolLayout {
    Col::BuildingType, -1, Col::BuildingAngle, Col::BuildingSize, -1, Col::BuildingX, Col::BuildingY};

struct BlockColumns {
    std::array<int, MaxColumns> index {}; // field index of each column, -1 when absent
    bool usable = false; // every required column was found
};

uint64_t IdKey(Field field)
{
    uint64_t key = 2166136261u;
    for (char byte : field) {
        key *= 16777619u;
        key ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(byte)));
    }
    return key;
}

Field Strip(Field field)
{
    return field.size() >= 2 ? field.substr(1, field.size() - 2) : field;
}

double Number(Field field)
{
    const CDoubleScan scan = ScanCDouble(field);
    return scan.consumed > 0 && std::isfinite(scan.value) ? scan.value : 0.0;
}

// A number kept as a float (angles, sizes): 0, as for a number that cannot be
// read, when no float holds it; it would become infinite, which the written map
// cannot carry.
float FloatNumber(double value)
{
    return std::fabs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value) : 0.0f;
}

long long Integer(Field field)
{
    return ScanCInteger(field, 10).value;
}

int32_t Int32(Field field)
{
    const long long value = Integer(field);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The vertex of a connection-parameter text: "15 <radius>" is a circle of that
// radius, the known codes stand for themselves, anything else is Unknown.
VfkSegment Connection(Field parameters, int32_t point)
{
    std::string text;
    for (char c : parameters) {
        if (c != '"')
            text += c;
    }
    VfkSegment segment {point, VfkCode::Unknown, 0.0};
    const CIntegerScan code = ScanCInteger(text, 10);
    if (code.consumed == 0)
        return segment;
    Field rest = Field(text).substr(code.consumed);
    if (code.value == 15 && !rest.empty() && rest[0] == ' ') {
        const CDoubleScan radius = ScanCDouble(rest.substr(1));
        if (radius.consumed > 0 && std::isfinite(radius.value))
            return VfkSegment {point, VfkCode::CircleWithRadius, radius.value};
    }
    switch (code.value) {
    case 3:
    case 4:
    case 11:
    case 15:
    case 16:
        segment.code = static_cast<int32_t>(code.value);
        break;
    default:
        break;
    }
    return segment;
}

// The lines of a file read block by block, so that the file is never held whole:
// each line without its break (CR, LF or CR LF), the last one also without one.
// Owns the descriptor.
class LineSource {
public:
    static constexpr size_t BlockSize = size_t {1} << 20;

    explicit LineSource(int fd)
        : m_fd(fd)
        , m_buffer(BlockSize)
    {
    }
    ~LineSource() { ::close(m_fd); }
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    // The next line, valid until the next call, and the length of its break (0 for
    // a last line without one). False at the end of the file, or when a read
    // failed (Failed()).
    bool Next(std::string_view& line, size_t& breakLength)
    {
        for (;;) {
            const char* const begin = m_buffer.data() + m_begin;
            const char* const end = m_buffer.data() + m_end;
            const char* const cut = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
            // A CR at the end of what was read may be the first half of a CR LF.
            const bool complete = cut != end && (m_atEnd || *cut == '\n' || cut + 1 != end);
            if (complete || (m_atEnd && begin != end)) {
                breakLength = cut == end ? 0 : (*cut == '\r' && cut + 1 != end && cut[1] == '\n' ? 2 : 1);
                line = std::string_view(begin, static_cast<size_t>(cut - begin));
                m_begin += line.size() + breakLength;
                m_consumed += line.size() + breakLength;
                return true;
            }
            if (m_atEnd || !Fill())
                return false;
        }
    }

    bool Failed() const { return m_failed; }
    // The bytes of the file up to the end of the last line given.
    uint64_t Consumed() const { return m_consumed; }

private:
    // Moves what is not read yet to the front and reads the next block behind it; a
    // line longer than the buffer doubles it.
    bool Fill()
    {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
        if (m_end == m_buffer.size())
            m_buffer.resize(2 * m_buffer.size());
        for (;;) {
            const ssize_t count = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
            if (count > 0) {
                m_end += static_cast<size_t>(count);
                return true;
            }
            if (count == 0) {
                m_atEnd = true;
                return true;
            }
            if (errno != EINTR) {
                m_failed = true;
                return false;
            }
        }
    }

    int m_fd;
    std::vector<char> m_buffer;
    size_t m_begin = 0; // the first byte not given yet
    size_t m_end = 0;   // the end of what was read
    bool m_atEnd = false;
    bool m_failed = false;
    uint64_t m_consumed = 0;
};

bool QuoteOpenAfter(std::string_view text, bool open)
{
    for (char c : text)
        open ^= c == '"';
    return open;
}

bool StartsRecord(std::string_view line)
{
    return !line.empty() && line.front() == '&';
}

// The rows of a file. A quoted value may run over line breaks: its lines are
// joined into one row with their breaks (a CR LF kept, a lone CR or LF as LF).
// The join is bounded: it takes at most VfkParser::MaxContinuationLines further
// lines, and never a line that begins a record ('&'). A quote that stays open is
// a stray one: it costs its own row alone (one warning line; the row is split at
// every semicolon), and the lines the join looked at are read again as rows of
// their own.
class RowSource {
public:
    explicit RowSource(LineSource& lines)
        : m_lines(lines)
    {
    }

    // The next row, valid until the next call, and the number of lines it took.
    // False at the end of the file or when a read failed.
    bool Next(std::string_view& row, long& lineCount)
    {
        Line first;
        if (!NextLine(first))
            return false;
        lineCount = 1;
        row = first.text;
        if (!QuoteOpenAfter(row, false))
            return true;
        m_row.assign(row);
        std::vector<Line> taken;
        bool open = true;
        Line next;
        while (open && taken.size() < VfkParser::MaxContinuationLines && NextLine(next)) {
            taken.push_back(Line {std::string(next.text), next.breakLength, next.number});
            if (StartsRecord(next.text))
                break;
            open = QuoteOpenAfter(next.text, open);
        }
        if (open) {
            std::cout << "[Warning]: Line " << first.number
                      << " has a double quote that is not closed, its quotes are read as plain characters\n";
            for (auto line = taken.rbegin(); line != taken.rend(); ++line)
                m_replay.push_front(std::move(*line));
            row = m_row;
            return true;
        }
        size_t breakLength = first.breakLength;
        for (const Line& line : taken) {
            m_row += breakLength == 2 ? "\r\n" : "\n";
            m_row += line.owned;
            breakLength = line.breakLength;
        }
        lineCount += static_cast<long>(taken.size());
        row = m_row;
        return true;
    }

private:
    // A line: a view of the source's buffer, or of `owned` for a line read again.
    struct Line {
        std::string owned;
        size_t breakLength = 0;
        long number = 0;
        std::string_view text;

        Line() = default;
        Line(std::string text, size_t breakLength, long number)
            : owned(std::move(text))
            , breakLength(breakLength)
            , number(number)
        {
        }
    };

    bool NextLine(Line& line)
    {
        if (!m_replay.empty()) {
            m_current = std::move(m_replay.front());
            m_replay.pop_front();
            line.breakLength = m_current.breakLength;
            line.number = m_current.number;
            line.text = m_current.owned;
            return true;
        }
        if (!m_lines.Next(line.text, line.breakLength))
            return false;
        line.number = ++m_lineNumber;
        return true;
    }

    LineSource& m_lines;
    std::deque<Line> m_replay; // lines a join looked at, to be read again
    Line m_current;            // the line read again last
    std::string m_row;
    long m_lineNumber = 0;
};

class Reader {
public:
    Reader(VfkMapData& map, size_t fileLength)
        : m_map(map)
        , m_slotBudget(fileLength + VfkParser::MaxOrdinal)
    {
        m_columns.resize(Blocks().size());
    }

    void ReadLine(const char* line, size_t length)
    {
        if (length < 2)
            return;
        switch (line[1]) {
        case 'H':
            Split(line, length);
            ReadHeader();
            break;
        case 'B':
            Split(line, length);
            ReadDefinition(line, length);
            break;
        case 'D':
            if (m_current >= 0 && m_columns[static_cast<size_t>(m_current)].usable) {
                Split(line, length);
                ReadRow();
            }
            break;
        default:
            break;
        }
    }

private:
    // Splits at semicolons outside double quotes into at most MaxFields fields. In
    // a line whose quotes do not pair up no quote can be told to be the stray one:
    // all are plain characters, and every semicolon separates.
    void Split(const char* line, size_t length)
    {
        m_fieldCount = 0;
        const bool quotesPair = !QuoteOpenAfter(Field(line, length), false);
        bool quoted = false;
        size_t start = 0;
        for (size_t i = 0; i <= length; ++i) {
            if (quotesPair && i < length && line[i] == '"')
                quoted = !quoted;
            if (i < length && (quoted || line[i] != ';'))
                continue;
            if (m_fieldCount == VfkParser::MaxFields) {
                std::cout << "[Warning]: Line with more than " << VfkParser::MaxFields
                          << " fields, the fields beyond are ignored\n";
                return;
            }
            m_fields[static_cast<size_t>(m_fieldCount++)] = Field(line + start, i - start);
            start = i + 1;
        }
    }

    Field At(int index) const
    {
        return index >= 0 && index < m_fieldCount ? m_fields[static_cast<size_t>(index)] : Field();
    }
    const BlockColumns& Columns() const { return m_columns[static_cast<size_t>(m_current)]; }
    int Index(int column) const { return column < 0 ? -1 : Columns().index[static_cast<size_t>(column)]; }
    Field Column(int column) const { return At(Index(column)); }
    bool Has(int column) const { return Index(column) >= 0; }

    void ReadHeader()
    {
        Field key = At(0);
        if (key.size() >= 2 && key.substr(2) == "CODEPAGE")
            m_codePage = std::string(Strip(At(1)));
    }

    void ReadDefinition(const char* line, size_t length)
    {
        Field name(line + 2, length - 2);
        name = name.substr(0, name.find(';'));
        m_current = -1;
        const std::vector<BlockSpec>& blocks = Blocks();
        for (size_t b = 0; b < blocks.size(); ++b) {
            if (name == blocks[b].name) {
                m_current = static_cast<int>(b);
                m_columns[b] = FindColumns(blocks[b]);
            }
        }
        if (m_current >= 0 && blocks[static_cast<size_t>(m_current)].kind == Kind::CoordinateVertex
            && ConnectionParameterIndex() < 0 && m_columns[static_cast<size_t>(m_current)].usable) {
            std::cout
                << "[Warning]: Block SBM before a block SBP with column PARAMETRY_SPOJENI, its rows are skipped\n";
            m_columns[static_cast<size_t>(m_current)].usable = false;
        }
    }

    BlockColumns FindColumns(const BlockSpec& block) const
    {
        BlockColumns found;
        found.index.fill(-1);
        found.usable = true;
        for (size_t c = 0; c < block.columns.size(); ++c) {
            for (int f = 1; f < m_fieldCount && found.index[c] < 0; ++f) {
                Field field = m_fields[static_cast<size_t>(f)];
                if (field.substr(0, field.find(' ')) == block.columns[c].name)
                    found.index[c] = f;
            }
            if (found.index[c] < 0 && block.columns[c].required && found.usable) {
                std::cout << "[Warning]: Block " << block.name << " lacks column " << block.columns[c].name
                          << ", its rows are skipped\n";
                found.usable = false;
            }
        }
        return found;
    }

    int ConnectionParameterIndex() const
    {
        for (size_t b = 0; b < Blocks().size(); ++b) {
            if (Blocks()[b].kind == Kind::Connection)
                return m_columns[b].index[Col::ConnParameters];
        }
        return -1;
    }

    void ReadRow()
    {
        switch (Blocks()[static_cast<size_t>(m_current)].kind) {
        case Kind::Point:
            ReadPoint();
            break;
        case Kind::Connection:
            ReadConnection();
            break;
        case Kind::CoordinateVertex:
            ReadCoordinateVertex();
            break;
        case Kind::ParcelBoundary:
            ReadParcelBoundary();
            break;
        case Kind::ParcelArea:
            ReadParcelArea();
            break;
        case Kind::BuildingArea:
            ReadBuildingArea();
            break;
        case Kind::OtherElement:
            ReadOtherElement();
            break;
        case Kind::BpejBoundary:
            ReadBpejBoundary();
            break;
        case Kind::BpejLabel:
            ReadBpejLabel();
            break;
        case Kind::BuildingType:
            ReadBuildingType();
            break;
        case Kind::Building:
            ReadBuilding();
            break;
        case Kind::DefinitionPoint:
            ReadDefinitionPoint();
            break;
        case Kind::CadastralArea:
        case Kind::None:
            break;
        }
    }

    void ReadPoint()
    {
        const int32_t index = m_map.AddPoint(-Number(Column(Col::PointY)), -Number(Column(Col::PointX)));
        m_pointIds[IdKey(Column(Col::PointId))] = index;
    }

    // The ordinal of a vertex row, or 0 (with a warning) when it is out of range.
    long long Ordinal(int column) const
    {
        const long long ordinal = Integer(Column(column));
        if (ordinal >= 1 && ordinal <= VfkParser::MaxOrdinal)
            return ordinal;
        std::cout << "[Warning]: Vertex ordinal " << ordinal << " out of range 1 to " << VfkParser::MaxOrdinal
                  << ", row skipped\n";
        return 0;
    }

    // Puts the vertex at position ordinal - 1, filling the gap with placeholders.
    void Place(VfkSegments& list, long long ordinal, const VfkSegment& segment)
    {
        const auto position = static_cast<size_t>(ordinal - 1);
        if (position >= list.size()) {
            const size_t added = position + 1 - list.size();
            if (added > m_slotBudget) {
                std::cout << "[Warning]: Vertex ordinal " << ordinal
                          << " exceeds the vertices the file can hold, row skipped\n";
                return;
            }
            m_slotBudget -= added;
            list.resize(position + 1, VfkSegment {});
        }
        list[position] = segment;
    }

    void ReadConnection()
    {
        auto point = m_pointIds.find(IdKey(Column(Col::ConnPoint)));
        if (point == m_pointIds.end())
            return; // its vertex stays a placeholder, reported when the map is finished
        const long long ordinal = Ordinal(Col::ConnOrdinal);
        if (ordinal == 0)
            return;
        const VfkSegment segment = Connection(Column(Col::ConnParameters), point->second);
        const std::pair<int, std::unordered_map<uint64_t, VfkSegments>*> owners[] = {
            {Col::ConnParcel, &m_parcelLines}, {Col::ConnBuilding, &m_outlineLines}, {Col::ConnOther, &m_otherLines}};
        for (auto [column, lines] : owners) {
            if (Has(column) && !Column(column).empty())
                Place((*lines)[IdKey(Column(column))], ordinal, segment);
        }
    }

    void ReadCoordinateVertex()
    {
        const int32_t index = m_map.AddPoint(-Number(Column(Col::VertexY)), -Number(Column(Col::VertexX)));
        for (int column : {Col::VertexParcelArea, Col::VertexOther, Col::VertexBpej}) {
            if (Column(column).empty())
                continue;
            const long long ordinal = Ordinal(Col::VertexOrdinal);
            if (ordinal != 0)
                Place(m_coordinateLines[IdKey(Column(column))], ordinal,
                    Connection(At(ConnectionParameterIndex()), index));
            return;
        }
    }

    const VfkSegments* Polyline(const std::unordered_map<uint64_t, VfkSegments>& lines, int column) const
    {
        auto found = lines.find(IdKey(Column(column)));
        return found == lines.end() ? nullptr : &found->second;
    }

    void ReadParcelBoundary()
    {
        if (const VfkSegments* line = Polyline(m_parcelLines, Col::BoundaryId))
            m_map.AddParcelBoundary(*line, std::string(Column(Col::BoundaryFirst)),
                std::string(Column(Col::BoundarySecond)), Int32(Column(Col::BoundaryType)));
    }

    VfkText Text(const TextLayout& layout, bool convert) const
    {
        VfkText text;
        text.typeCode = Int32(Column(layout.type));
        if (Has(layout.text))
            text.text = std::string(Strip(Column(layout.text)));
        if (convert && !m_codePage.empty() && m_codePage != "UTF-8")
            text.text = CUtils::ConvertToUTF8(text.text, m_codePage.c_str());
        if (Has(layout.x))
            text.y = -Number(Column(layout.x));
        if (Has(layout.y))
            text.x = -Number(Column(layout.y));
        const double angle = Number(Column(layout.angle));
        text.angle = angle != 0.0 ? FloatNumber(0.9 * angle) : 0.0f;
        if (Has(layout.size))
            text.size = FloatNumber(Number(Column(layout.size)));
        if (Has(layout.reference))
            text.referencePoint = Int32(Column(layout.reference));
        return text;
    }

    void ReadParcelArea()
    {
        VfkParcel* parcel = m_map.FindParcel(std::string(Column(Col::AreaOwner)));
        if (parcel == nullptr)
            return;
        const VfkText text = Text(SharedTextLayout(Col::AreaType, Col::AreaText), false);
        const Field kind = Strip(Column(Col::AreaKind));
        if (kind == "PC")
            parcel->number = text;
        else if (kind == "PPC")
            parcel->partNumbers.push_back(text);
        else if (kind == "SPC" && text.typeCode == 1033)
            parcel->AddArrow(text.x, text.y, text.angle);
        else if (kind == "ZDP")
            parcel->landType = text;
    }

    void ReadBuildingArea()
    {
        VfkBuilding& building = m_map.FindOrAddBuilding(std::string(Column(Col::BuildingOwner)));
        const Field kind = Strip(Column(Col::BuildingKind));
        if (kind == "ZDB") {
            building.symbol = Text(BuildingSymbolLayout, false);
        } else if (kind == "OB") {
            if (const VfkSegments* line = Polyline(m_outlineLines, Col::BuildingId))
                building.outlines.push_back(m_map.AddOutline(*line));
        }
    }

    void ReadOtherElement()
    {
        const Field kind = Strip(Column(Col::AreaKind));
        if (kind == "TPP" || kind == "BPP") {
            m_map.AddOtherText(Text(SharedTextLayout(Col::AreaType, Col::AreaText), true));
            return;
        }
        constexpr int32_t innerDrawing = 21800;
        if (Int32(Column(Col::AreaType)) != innerDrawing)
            return;
        if (const VfkSegments* line = Polyline(m_otherLines, Col::AreaOwner))
            m_map.AddInnerLine(*line, innerDrawing);
    }

    void ReadBpejBoundary()
    {
        if (const VfkSegments* line = Polyline(m_coordinateLines, Col::BoundaryId))
            m_map.AddBpejBoundary(
                *line, std::string(Strip(Column(Col::BoundaryFirst))), std::string(Strip(Column(Col::BoundarySecond))));
    }

    void ReadBpejLabel()
    {
        if (VfkBpej* area = m_map.FindBpej(std::string(Strip(Column(Col::LabelCode)))))
            area->labels.push_back(Text(SharedTextLayout(Col::LabelType, Col::LabelText), false));
    }

    void ReadBuildingType()
    {
        const char* codePage = m_codePage.c_str();
        std::string abbreviation;
        if (Has(Col::TypeAbbreviation))
            abbreviation = CUtils::ConvertToUTF8(std::string(Strip(Column(Col::TypeAbbreviation))), codePage);
        m_map.AddBuildingType(Int32(Column(Col::TypeCode)),
            CUtils::ConvertToUTF8(std::string(Strip(Column(Col::TypeName))), codePage), abbreviation);
    }

    void ReadBuilding()
    {
        VfkBuilding& building = m_map.FindOrAddBuilding(std::string(Column(Col::HouseId)));
        building.numberLabel.text = std::string(Column(Col::HouseNumber));
        building.typeCode = Int32(Column(Col::HouseType));
    }

    void ReadDefinitionPoint()
    {
        const Field owner = Column(Col::DefinitionOwner);
        if (owner.empty())
            return;
        VfkBuilding& building = m_map.FindOrAddBuilding(std::string(owner));
        building.numberLabel.x = -Number(Column(Col::DefinitionY));
        building.numberLabel.y = -Number(Column(Col::DefinitionX));
    }

    VfkMapData& m_map;
    std::array<Field, VfkParser::MaxFields> m_fields;
    int m_fieldCount = 0;
    std::vector<BlockColumns> m_columns;
    int m_current = -1; // the block of the last definition, -1 for one whose rows are skipped
    std::string m_codePage;
    size_t m_slotBudget; // vertex slots (placeholders included) the file may still create
    std::unordered_map<uint64_t, int32_t> m_pointIds;
    std::unordered_map<uint64_t, VfkSegments> m_parcelLines;
    std::unordered_map<uint64_t, VfkSegments> m_outlineLines;
    std::unordered_map<uint64_t, VfkSegments> m_otherLines;
    std::unordered_map<uint64_t, VfkSegments> m_coordinateLines;
};

// Every 1000 lines, tells the listener how many bytes are read; false when it cancels.
bool ReportProgress(long count, uint64_t consumed, size_t length, MKXProgressListener* listener)
{
    constexpr long every = 1000;
    if (count % every != 0 || listener == nullptr)
        return true;
    return listener->SetProgressValue(static_cast<double>(consumed), static_cast<double>(length), 0);
}

} // namespace

bool VfkParser::ParseFile(const std::wstring& path, VfkMapData& map, MKXProgressListener* listener)
{
    return Parse(path, map, listener);
}

namespace {

// The failure to open or read a file, on the standard error stream; a file that
// is missing or not to be read is reported by the result alone.
void ReportReadFailure(int error)
{
    if (error != ENOENT && error != EACCES && error != ENOTDIR)
        std::cerr << "Exception opening file: " << std::strerror(error) << "\n";
}

} // namespace

bool VfkParser::Parse(const std::wstring& path, VfkMapData& map, MKXProgressListener* listener)
{
    const int fd = Platform::OpenRegularFile(NativePath(path));
    if (fd < 0) {
        ReportReadFailure(errno);
        return false;
    }
    LineSource lines(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        ReportReadFailure(errno);
        return false;
    }
    const auto length = static_cast<size_t>(status.st_size);
    if (length == 0)
        return false;
    map.Clear(length);
    Reader reader(map, length);
    RowSource rows(lines);
    long count = 0;
    std::string_view row;
    long rowLines = 0;
    while (rows.Next(row, rowLines)) {
        reader.ReadLine(row.data(), row.size());
        for (long line = 0; line < rowLines; ++line) {
            if (!ReportProgress(++count, lines.Consumed(), length, listener))
                return false;
        }
    }
    if (lines.Failed()) {
        ReportReadFailure(errno);
        return false;
    }
    map.Finish();
    // A complete read: the callers tell the user when the drawing turns out empty.
    if (!map.HasDrawing())
        std::cout << "[Warning]: Nothing to draw in file " << CUtils::WstringToStringUTF8(path) << "\n";
    return true;
}
