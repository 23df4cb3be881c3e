/*
 * Turns a map into SVG text, either as one string (Render) or straight into a file (Write). Both
 * build an Output, which first works out the ids that must change and then walks the map once,
 * appending lines to one buffer; when there is a file, the buffer is emptied into it as it fills.
 * The groups are written in a fixed order, and polygons pass through one shared point collection
 * that is refilled for each. The static functions at the end supply the circle and arc geometry
 * and the text anchors. IdsOf gives callers the same ids as the file holds, because it uses the
 * same renaming.
 */
#include "Drawing/VfkSvgWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <utf8.h>

#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/CodePage.h"
#include "Platform/FileReplace.h"

namespace {

constexpr const char* Break = "\r\n";
constexpr const char* InGroup = "        ";
constexpr const char* InSymbol = "            ";

// Appends instead of returning, so that callers can build on a string they already have.
// std::to_chars ignores the locale, so the decimal separator is a point whatever the system
// settings are.
void AppendFixed(std::string& out, double value, int decimals)
{
    // The largest double has 309 digits before the point. With a sign, the point and six decimals
    // that makes 317 characters, so the result fits; `decimals` has to stay below 90 for this to
    // hold.
    std::array<char, 400> digits {};
    const auto written
        = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, decimals);
    out.append(digits.data(), written.ptr);
}

std::string Two(double value)
{
    std::string out;
    AppendFixed(out, value, 2);
    return out;
}

// Used for circles and arcs, where the radius and the end points have to agree more closely than
// the two decimals of plain vertices allow.
std::string Six(double value)
{
    std::string out;
    AppendFixed(out, value, 6);
    return out;
}

// Map text as UTF-8. Text that is not UTF-8 (bytes of a file whose code page was
// not converted) is taken as written in the ANSI code page, as the dialect reader
// takes such text: left as it is, a byte that looks like the start of a
// multi-byte character makes the XML reader swallow the markup after it.
std::string AsUtf8(std::string_view text)
{
    // Pure ASCII is valid UTF-8 too, so such text takes this way and never reaches the code page
    // conversion.
    if (utf8::is_valid(text.begin(), text.end()))
        return std::string(text);
    // Text that the code page conversion refuses becomes an empty string rather than an error.
    return CUtils::WstringToStringUTF8(
        Platform::CodePageToWide(text, Platform::AnsiCodePage()).value_or(std::wstring()));
}

// Map text as UTF-8 without the control characters that XML cannot hold.
std::string XmlText(std::string_view text)
{
    std::string out = AsUtf8(text);
    // The cast matters where char is signed: the bytes of a multi-byte character are then
    // negative, would compare below 0x20 and would be erased from the middle of the character.
    std::erase_if(out, [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; });
    return out;
}

// Map text as element content or attribute value: markup characters become
// references. Inside an attribute value, tabs and line breaks are written as
// references too: an XML reader turns them into blanks (and CR LF into LF)
// when they stand there as they are.
std::string Escaped(std::string_view text, bool attribute)
{
    // Most values (numbers, ids, styles) are printable ASCII without markup
    // characters, which stay as they are.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        // Bytes from 0x80 up fail this test whether char is signed (negative, below 0x20) or
        // unsigned (not below 0x7F), so text with accents goes through XmlText below.
        return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    });
    if (plain)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char c : XmlText(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\r':
            out += attribute ? "&#13;" : "\r";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Appends name="value" with the value escaped.
void AppendAttribute(std::string& out, const char* name, std::string_view value)
{
    out.append(name).append("=\"").append(Escaped(value, true)).append("\"");
}

std::string Attribute(const char* name, std::string_view value)
{
    std::string out;
    // The 3 is the equals sign and the two quotes. The room is exact when nothing needs escaping;
    // otherwise the string grows.
    out.reserve(std::strlen(name) + value.size() + 3);
    AppendAttribute(out, name, value);
    return out;
}

// The written ids that differ from their map ids: XmlText of the id, and for an
// id that changed on the way and then equals an id already given out, a suffix
// "~2", "~3", ... Ids that XmlText keeps are written as they are and given out
// first, so they never change; only the others are listed (most maps have none),
// so that a large map's ids are not held twice.
template <typename Record>
std::map<std::string, std::string> RenamedIdsOf(const std::map<std::string, Record>& records)
{
    std::map<std::string, std::string> renamed;
    std::set<std::string> given;
    // A candidate is taken when an id that keeps its own text has it, or when it was given out
    // earlier in this run. An id that itself changes does not block a candidate, as it is not
    // written in that form.
    const auto taken = [&](const std::string& candidate) {
        const auto kept = records.find(candidate);
        return (kept != records.end() && XmlText(kept->first) == kept->first) || given.count(candidate) != 0;
    };
    // The map is walked in key order, so the same ids give the same suffixes on every run. For
    // example, with the ids "a", "a~2" and "a" followed by a control character, the last one is
    // cleaned to "a", finds "a" and "a~2" taken and becomes "a~3".
    for (const auto& [id, record] : records) {
        const std::string text = XmlText(id);
        if (text == id)
            continue;
        std::string candidate = text;
        for (int suffix = 2; taken(candidate); ++suffix)
            candidate = text + "~" + std::to_string(suffix);
        given.insert(candidate);
        renamed.emplace(id, std::move(candidate));
    }
    return renamed;
}

// The written id of every map id.
template <typename Record>
std::map<std::string, std::string> WrittenIdsOf(const std::map<std::string, Record>& records)
{
    // The renamed ids go in first: emplace leaves an existing key alone, so the loop below fills
    // in only the ids that stay as they are.
    std::map<std::string, std::string> written = RenamedIdsOf(records);
    for (const auto& [id, record] : records)
        written.emplace(id, id);
    return written;
}

// The renamed ids of each kind, as Output uses them.
struct RenamedIds {
    // One table for each kind, because suffixes are worked out among the ids of one kind only. The
    // order of the fields is the order in which the constructor of Output fills them.
    std::map<std::string, std::string> parcels;
    std::map<std::string, std::string> buildings;
    std::map<std::string, std::string> bpej;
};

// Returns a reference either into the table or to the `id` passed in, so `id` has to outlive the
// result. The callers pass keys of the map; a temporary string would leave the reference dangling.
const std::string& WrittenId(const std::map<std::string, std::string>& renamed, const std::string& id)
{
    const auto found = renamed.find(id);
    return found == renamed.end() ? id : found->second;
}

// " style=..." as a path's attributes go after its id.
std::string StyleAfterBlank(const char* value)
{
    // The leading blank belongs to the value: WritePath puts it directly behind the closing quote
    // of the id attribute.
    std::string out(" ");
    out += Attribute("style", value);
    return out;
}

// Rounds to two decimals for the text only. Comparisons between points, as in CloseRing, use the
// full coordinates.
std::string XY(const VfkPoint& point)
{
    return Two(point.x) + "," + Two(point.y);
}

// The attributes that differ between groups; GroupStart adds the constant ones. The groups are
// given as plain brace lists, so changing the order of the fields would silently swap attributes.
// An empty string is written as an empty attribute, not left out.
struct GroupStyle {
    const char* layer;
    const char* lineStyle;
    const char* lineWeight;
    const char* colour;
    const char* textStyle;
    const char* fontSize;
};

// The shape decides how the geometry text is read. PathWithoutFill writes no fill attribute at
// all, so the SVG default or an inherited fill applies, while Path and Circle write fill="none".
struct SymbolChild {
    enum Shape { Line, Circle, Path, PathWithoutFill } shape;
    const char* geometry; // line: x1 y1 x2 y2; circle: cx cy r; path: d
    const char* colour;
};

// The code becomes part of the element id, "KX_symbol_" and the number, which SymbolPlacement
// builds again from a text's type code. Both places have to keep the same form, or the placements
// point at nothing.
struct SymbolDefinition {
    int code;
    const char* description;
    std::vector<SymbolChild> children;
};

const std::vector<SymbolDefinition>& Symbols()
{
    using C = SymbolChild;
    // Built at the first call and kept, so the returned reference stays valid. Codes must not
    // repeat, since each becomes an id. The coordinates are relative to 0,0, which the placement
    // moves to the symbol's position on the map.
    static const std::vector<SymbolDefinition> symbols = {
        {302, "Chmelnice", {{C::Line, "-0.5 0 0.5 0", "red"}, {C::Line, "-0.5 0 -0.5 3", "red"}}},
        {303, "Vinice",
            {{C::Line, "0 0 0 2.5", "green"},
                {C::PathWithoutFill,
                    "M -0.75,0 -0.3726,0.0216 0,0.0853 0.249,0.1564 0.4869,0.2589 0.6479,0.3709 0.7141,0.4504 "
                    "0.746,0.5339 0.7437,0.6074 0.7176,0.6757 0.6575,0.7614 0.585,0.8364 0.4247,0.9674 "
                    "-0.4247,1.5326 -0.585,1.6636 -0.6575,1.7386 -0.7176,1.8243 -0.7437,1.8926 -0.746,1.9661 "
                    "-0.7141,2.0496 -0.6479,2.1291 -0.4869,2.2412 -0.249,2.3436 0,2.4147 0.3726,2.4784 0.75,2.5",
                    "green"}}},
        {304, "Zahrada", {{C::Circle, "0 0.75 0.75", "orange"}, {C::Line, "0 0 1.25 0", "orange"}}},
        {305, "Ovocný sad",
            {{C::Circle, "0 1.25 0.75", "lime"}, {C::Line, "0 0 0 0.5", "lime"}, {C::Line, "0 0 1 0", "lime"}}},
        {306, "Trvalý travní porost", {{C::Line, "-0.5 0 -0.5 1.5", "blue"}, {C::Line, "0.5 0 0.5 1.5", "blue"}}},
        {307, "Pastvina", {{C::Path, "M -1,0 0,1 1,0", "pink"}}},
        {308, "Lesní půda bez rozlišení druhu porostu",
            {{C::Line, "-0.75 0 0 4", "brown"}, {C::Line, "0.75 0 0 4", "brown"}, {C::Line, "0.75 0 1.75 0", "brown"}}},
        {314, "Park, okrasná zahrada",
            {{C::Circle, "-1 0 0.1", "violet"}, {C::Path, "M -1,1.5 0,0 1,1.5", "violet"},
                {C::Circle, "1 0 0.1", "violet"}}},
        {315, "Hřbitov", {{C::Line, "0 0 0 2", "grey"}, {C::Line, "-1 1 1 1", "grey"}}},
        {316, "Neplodná půda",
            {{C::Line, "-0.75 1 0.75 1", "cyan"},
                {C::Path,
                    "M 0,0 0.1913,0.0381 0.3536,0.1464 0.4619,0.3087 0.5,0.5 0.5,1.5 0.4619,1.6913 0.3536,1.8536 "
                    "0.1913,1.9619 0,2 -0.1913,1.9619 -0.3536,1.8536 -0.4619,1.6913 -0.5,1.5 -0.5,0.5 "
                    "-0.4619,0.3087 -0.3536,0.1464 -0.1913,0.0381 0,0",
                    "cyan"}}},
        {318, "Nemovitá kulturní památka",
            {{C::Line, "0 0 0 1", "black"}, {C::Path, "M 0.75,1 0.75,2 -0.75,2 -0.75,1 0.75,1", "black"},
                {C::Line, "0 2 0 3", "black"}}},
        {319, "Zbořeniště, společný dvůr", {{C::Path, "M -0.5,0 0.5,0 0.5,1", "gold"}}},
        {402, "Budova", {{C::Circle, "0 0 0.175", "coral"}}},
        {404, "Budova zděná, betonová, kovová, evidovaná", {{C::Circle, "0 0 0.175", "coral"}}},
        {409, "Kostel, kaple nebo modlitebna", {{C::Line, "0 0 0 3", "coral"}, {C::Line, "-0.75 2 0.75 2", "coral"}}},
        {410, "Synagoga",
            {{C::Path, "M 0,0 1.7321,3 -1.7321,3 0,0", "cyan"},
                {C::Path, "M 1.7321,1 0,4 -1.7321,1 1.7321,1", "cyan"}}},
        {424, "Vodní dílo",
            {{C::Path,
                "M -1.25,0 -1.2374,0.375 -1.1956,0.5996 -1.076,0.7941 -0.8944,0.9327 -0.6752,0.9968 -0.4476,0.9779 "
                "-0.2419,0.8784 -0.0858,0.7117 0.0858,0.2883 0.2419,0.1216 0.4476,0.0221 0.6752,0.0032 "
                "0.8944,0.0673 1.076,0.2059 1.1956,0.4004 1.2374,0.625 1.25,1",
                "cyan"}}},
        {701, "Dobývací prostor", {{C::Path, "M -2,1.5 -1,1.5 0,0 1,1.5 2,1.5", "navy"}}},
        {802, "Koryto vodního toku",
            {{C::Line, "-3 0 3 0", "maroon"}, {C::Path, "M 1.6262,-0.5 3,0 1.6262,0.5", "maroon"}}},
        {803, "Vodní nádrž", {{C::Line, "-7.5 0 -1.5 0", "plum"}, {C::Line, "1.5 0 7.5 0", "plum"}}},
        {804, "Zamokřená plocha (močál, mokřad, bažina)", {{C::Line, "-1.5 0 1.5 0", "indigo"}}},
    };
    return symbols;
}

// The blank-separated numbers of a symbol child's geometry text.
std::vector<std::string_view> Words(std::string_view text)
{
    // The words are views into `text`, so its characters must outlive them; the geometry texts are
    // literals. Numbers have to be separated by exactly one blank, as two in a row would give an
    // empty word between them.
    std::vector<std::string_view> words;
    while (!text.empty()) {
        // At the last number no blank is found: substr then takes the whole rest, and the empty
        // view set below ends the loop.
        const size_t blank = text.find(' ');
        words.push_back(text.substr(0, blank));
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    return words;
}

// A symbol child: line, circle or path with its stroke, closed with " />".
std::string SymbolChildText(const SymbolChild& child, const std::string& strokeWidth)
{
    // A line needs four numbers and a circle three. With fewer, at() throws std::out_of_range
    // instead of reading past the end. Path shapes use the geometry text whole.
    const std::vector<std::string_view> w = Words(child.geometry);
    std::string text;
    switch (child.shape) {
    case SymbolChild::Line:
        text = "<line " + Attribute("x1", w.at(0)) + " " + Attribute("y1", w.at(1)) + " " + Attribute("x2", w.at(2))
            + " " + Attribute("y2", w.at(3));
        break;
    case SymbolChild::Circle:
        text = "<circle " + Attribute("cx", w.at(0)) + " " + Attribute("cy", w.at(1)) + " " + Attribute("r", w.at(2))
            + " " + Attribute("fill", "none");
        break;
    case SymbolChild::Path:
        text = "<path " + Attribute("d", child.geometry) + " " + Attribute("fill", "none");
        break;
    case SymbolChild::PathWithoutFill:
        text = "<path " + Attribute("d", child.geometry);
        break;
    }
    // The branches above leave the tag open, so that the stroke can be added here in one place for
    // all shapes.
    return InSymbol + text + " " + Attribute("stroke", child.colour) + " " + Attribute("stroke-width", strokeWidth)
        + " />";
}

// The lines of every symbol definition, each symbol with its children.
std::string SymbolDefinitionsText()
{
    std::string out;
    for (const SymbolDefinition& symbol : Symbols()) {
        out.append(InGroup)
            .append("<symbol " + Attribute("id", "KX_symbol_" + std::to_string(symbol.code)) + " "
                + Attribute("description", symbol.description) + ">")
            .append(Break);
        // 0.01 is the thinnest stroke that two decimals can hold; anything below 0.005 would be
        // written as "0.00".
        for (const SymbolChild& child : symbol.children)
            out.append(SymbolChildText(child, Two(0.01))).append(Break);
        out.append(InGroup).append("</symbol>").append(Break);
    }
    return out;
}

// The definitions are the same in every file: their text is made once.
const std::string& SymbolDefinitions()
{
    // A local static is initialised once even when several threads get here together, and the text
    // is only read afterwards.
    static const std::string definitions = SymbolDefinitionsText();
    return definitions;
}

// One pass over the map into the text of the file, which goes to a file as it
// grows (WriteTo) or is kept whole (Render).
class Output {
public:
    // Keeps a reference to the map, which must outlive this object. The renamed ids are worked out
    // before any output, because a suffix depends on all ids of its kind and not just on those
    // already written.
    explicit Output(const VfkMapData& map)
        : m_map(map)
        , m_ids {RenamedIdsOf(map.Parcels()), RenamedIdsOf(map.Buildings()), RenamedIdsOf(map.BpejAreas())}
    {
    }

    // With no file set, Spill does nothing and the text gathers in m_out. It is moved out at the
    // end, so an Output object serves for one run only.
    std::string Render(int32_t units, bool centre, double originX, double originY)
    {
        WriteAll(units, centre, originX, originY);
        return std::move(m_out);
    }

    // The text written to `file` a part at a time: false when a write failed.
    bool WriteTo(Platform::FileBeside& file, int32_t units, bool centre, double originX, double originY)
    {
        // Must be set before WriteAll, as it is what makes Spill write. The closing Spill(0) sends
        // whatever is left, including the end tag, which is appended without going through Line.
        m_file = &file;
        WriteAll(units, centre, originX, originY);
        Spill(0);
        return m_written;
    }

private:
    // The text held before it goes to the file: a large map's text is never held whole.
    static constexpr size_t HeldBytes = size_t {1} << 20;

    // SVG paints elements in the order of the file, so a later group lies over the earlier ones.
    // Moving a call here changes what covers what on the drawing.
    void WriteAll(int32_t units, bool centre, double originX, double originY)
    {
        // Room for the definitions and the lines around them from the start.
        m_out.reserve(SymbolDefinitions().size() + 8192);
        WriteStart(units, centre, originX, originY);
        WriteSymbolsGroup();
        WriteParcelGroup();
        WriteParcelNumbersGroup();
        WriteBpejGroup();
        WriteCadastralAreaGroup();
        WriteBuildingGroup();
        WriteBuildingNumbersGroup();
        WriteOtherTextsGroup();
        WriteInnerDrawingsGroup();
        m_out += "</svg>";
    }

    // Writes the text held to the file once it reaches `atLeast` bytes (when there
    // is a file and no write failed yet).
    void Spill(size_t atLeast)
    {
        // Without a file the text has to stay, since Render returns it. With `atLeast` 0 the size
        // test never holds the text back.
        if (m_file == nullptr || m_out.size() < atLeast)
            return;
        // After a failed write m_written stays false and no further write is tried, but the text
        // is still dropped. The walk over the map therefore runs to its end without the buffer
        // growing, and WriteTo then reports the failure.
        m_written = m_written && m_file->Write(m_out);
        m_out.clear();
    }

private:
    // Besides the end of WriteTo this is the only place that spills. GroupStart and
    // WriteSymbolDefinitions append to m_out directly and rely on the next Line, so the buffer can
    // grow somewhat past HeldBytes.
    void Line(const std::string& text)
    {
        m_out.append(text).append(Break);
        Spill(HeldBytes);
    }
    void Element(const std::string& text) { Line(InGroup + text); }

    void WriteStart(int32_t units, bool centre, double originX, double originY)
    {
        VfkBounds bounds = m_map.Bounds();
        if (bounds.IsEmpty())
            bounds = VfkBounds {0, 0, 0, 0}; // a map without points: a zero-sized box at 0, 0
        // With `centre` set, the origin passed in is replaced by the middle of the bounds. For x
        // from 10 to 30 this gives (30 - 10) * 0.5 + 10 = 20.
        if (centre) {
            originX = (bounds.maxX - bounds.minX) * 0.5 + bounds.minX;
            originY = (bounds.maxY - bounds.minY) * 0.5 + bounds.minY;
        }
        Line("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");
        Line("<svg");
        Line("    " + Attribute("xmlns", "http://www.w3.org/2000/svg"));
        Line("    " + Attribute("width", "2000"));
        Line("    " + Attribute("height", "2000"));
        // The view box holds the corner and the size, not two corners. Bounds of x 10 to 30 and y
        // 5 to 15 give "10.00 5.00 20.00 10.00".
        Line("    "
            + Attribute("viewBox",
                Two(bounds.minX) + " " + Two(bounds.minY) + " " + Two(bounds.maxX - bounds.minX) + " "
                    + Two(bounds.maxY - bounds.minY)));
        // The origin is only recorded as an attribute: the coordinates written later are not
        // shifted by it.
        Line("    " + Attribute("units", std::to_string(units)) + " "
            + Attribute("origin", Two(originX) + " " + Two(originY)));
        Line("    " + Attribute("id", "1"));
        Line("    " + Attribute("version", "1.1"));
        Line("    " + Attribute("xmlns:xlink", "http://www.w3.org/1999/xlink") + ">");
    }

    // Opens a group that the caller has to close with GroupEnd.
    void GroupStart(const GroupStyle& style)
    {
        const std::pair<const char*, const char*> attributes[] = {{"layer", style.layer},
            {"line-style", style.lineStyle}, {"RApen", "1"}, {"ADlineWeight", style.lineWeight},
            {"ADcolor", style.colour}, {"text-style", style.textStyle}, {"font-size", style.fontSize},
            {"font-name", "Arial"}, {"is-bold", "0"}, {"is-italic", "0"}};
        m_out += "    <g";
        // `m_out += ' '` yields m_out itself, so the blank and the attribute land in the same
        // string, one after the other, without a temporary.
        for (const auto& [name, value] : attributes)
            AppendAttribute(m_out += ' ', name, value);
        m_out.append(">").append(Break);
    }
    void GroupEnd() { Line("    </g>"); }

    void SymbolChildLine(const SymbolChild& child, const std::string& strokeWidth)
    {
        Line(SymbolChildText(child, strokeWidth));
    }

    void WriteSymbolDefinitions() { m_out += SymbolDefinitions(); }

    // `reference` is the bare id; the "#" is added here. The rotation is given about x, y, so the
    // symbol turns on its own position: 90 at 10, 20 becomes "rotate(90.00 10.00 20.00)". Without
    // that centre it would swing around the origin of the whole drawing.
    void Placement(const std::string& reference, double x, double y, float angle)
    {
        std::string text = "<use " + Attribute("x", Two(x)) + " " + Attribute("y", Two(y)) + " "
            + Attribute("xlink:href", "#" + reference);
        if (angle != 0.0f)
            text += " " + Attribute("transform", "rotate(" + Two(angle) + " " + Two(x) + " " + Two(y) + ")");
        Element(text + "/>");
    }

    // Type code 0 means that there is no symbol to place.
    void SymbolPlacement(const VfkText& text)
    {
        if (text.typeCode != 0)
            Placement("KX_symbol_" + std::to_string(text.typeCode), text.x, text.y, text.angle);
    }

    // Unlike WriteParcelGroup, this does not ask whether a parcel has a number, so a parcel
    // without one can still show its land type. The other texts are visited here for their symbol
    // and again in WriteOtherTextsGroup for their wording.
    void WriteSymbolsGroup()
    {
        GroupStart({"KX_mapove_znacky", "KX_znacky_kultur", "-3", "255,255,255", "", "10"});
        WriteSymbolDefinitions();
        Line("");
        Element("<!-- Symbols actual usage -->");
        Line("");
        Element("<!-- Parcel symbols: -->");
        for (const auto& [id, parcel] : m_map.Parcels())
            SymbolPlacement(parcel.landType);
        Line("");
        Element("<!-- Buildings symbols: -->");
        for (const auto& [id, building] : m_map.Buildings())
            SymbolPlacement(building.symbol);
        Line("");
        Element("<!-- Other map elements symbols: -->");
        for (const VfkText& text : m_map.OtherTexts())
            SymbolPlacement(text);
        GroupEnd();
    }

    // Writes " Z" closings for point i of a ring that returns to its start; moves
    // i past the point that starts the next ring.
    void CloseRing(bool closing, size_t& i, VfkPoint& ringStart, std::string& d) const
    {
        // Take the points A B C A D E F D. At i = 3 A has come back, so "Z M D" is written, D
        // becomes the new ring start and i moves to 4. The caller's loop goes on with E at 5, and
        // the previous point of that step is D, as an arc starting there needs. At i = 7 D closes
        // the last ring and nothing follows.
        const std::vector<VfkPoint>& points = m_collected.points;
        if (!closing || i == 0 || i >= points.size())
            return;
        // Compares the full coordinates exactly. A point that merely rounds to the same two
        // decimals as the ring start does not close the ring.
        if (points[i].x != ringStart.x || points[i].y != ringStart.y)
            return;
        d += "Z";
        if (i + 1 < points.size()) {
            d += " M " + XY(points[i + 1]) + " ";
            ringStart = points[i + 1];
            ++i;
        }
    }

    std::string ArcData(bool closing) const
    {
        const std::vector<VfkPoint>& points = m_collected.points;
        const VfkSegments& segments = m_collected.segments;
        // Needs at least one point, which WritePath has checked, and a segment at the same index
        // for every point.
        std::string d = "M" + XY(points[0]);
        VfkPoint ringStart = points[0];
        for (size_t i = 1; i < points.size(); ++i) {
            const int32_t code = segments[i].code;
            // An arc vertex is the middle of an arc from the point before it to the point after
            // it, so one step uses up two points. With an arc vertex at index 1 the arc runs from
            // 0 through 1 to 2, and the loop goes on at 3.
            if (code == VfkCode::ArcVertex && i + 1 < points.size()) {
                if (auto arc = VfkSvgWriter::ArcCommand(points[i - 1], points[i], points[i + 1]))
                    d += " " + *arc + " ";
                else
                    d += " L " + XY(points[i + 1]); // three points on one line: no arc through them
                ++i;
            } else if (code == VfkCode::Straight || code == VfkCode::StraightOther) {
                d += " L " + XY(points[i]);
            }
            // Has to come after the extra step of the arc branch, so that the end of the arc is
            // compared with the ring start and not its middle vertex.
            CloseRing(closing, i, ringStart, d);
        }
        return d;
    }

    // Coordinate pairs that follow the first one after "M" are lines in SVG path data, so no "L"
    // is needed. This also holds after the "M" that CloseRing writes for the next ring.
    std::string StraightData(bool closing) const
    {
        const std::vector<VfkPoint>& points = m_collected.points;
        std::string d = "M" + XY(points[0]) + " ";
        VfkPoint ringStart = points[0];
        for (size_t i = 1; i < points.size(); ++i) {
            d += " " + XY(points[i]);
            CloseRing(closing, i, ringStart, d);
        }
        return d;
    }

    // The collected points as a circle, an arc path or a straight path.
    void WritePath(bool closing, const std::string& id, const std::string& style)
    {
        const std::vector<VfkPoint>& points = m_collected.points;
        const VfkSegments& segments = m_collected.segments;
        // Guards the reads of segments[0] and points[0] below. A polygon for which nothing was
        // collected writes no element.
        if (points.empty())
            return;
        const std::string start = "<path " + Attribute("id", id) + style + " d=\"";
        const int32_t first = segments[0].code;
        // The code of the first segment decides for the whole collection. Both circle kinds draw a
        // single circle and ignore further points: one takes the first three points as lying on
        // it, the other takes the first point as centre with the radius of its segment. Only the
        // path forms carry the id, since CircleElement gets just the style.
        if (first == VfkCode::CircleThroughThree) {
            if (points.size() >= 3)
                Element(VfkSvgWriter::CircleElement(points[0], points[1], points[2], style));
        } else if (first == VfkCode::CircleWithRadius) {
            Element(start + VfkSvgWriter::CirclePath(points[0], segments[0].radius) + "\"/>");
        } else if (std::any_of(segments.begin(), segments.end(),
                       [](const VfkSegment& s) { return s.code == VfkCode::ArcVertex; })) {
            Element(start + ArcData(closing) + "\"/>");
        } else {
            Element(start + StraightData(closing) + "\"/>");
        }
    }

    // `id` may be null, and the text is then written without an id attribute.
    void WriteText(const VfkText& text, const std::string* id)
    {
        std::string element = "<text ";
        if (id != nullptr)
            element += Attribute("id", *id) + " ";
        element += Attribute("x", Two(text.x)) + " " + Attribute("y", Two(text.y)) + " "
            + VfkSvgWriter::TextAnchors(text.referencePoint);
        if (text.angle > 0.001f)
            element += " "
                + Attribute("transform", "rotate(" + Two(text.angle) + " " + Two(text.x) + " " + Two(text.y) + ")");
        element += " " + Attribute("fill", "black") + " " + Attribute("font-size", Two(text.size)) + ">";
        Element(element + Escaped(text.text, false) + "</text>");
    }

    void WriteParcelGroup()
    {
        GroupStart({"KX_hranice_parcel", "KX_hranice_parcel", "-3", "0,127,0", "", "10"});
        for (const auto& [id, parcel] : m_map.Parcels()) {
            // A parcel without a number gets no outline here, whatever points it has.
            if (parcel.number.text.empty())
                continue;
            parcel.CollectPoints(m_collected);
            // Fewer than three points enclose no area. Buildings go to WritePath without this
            // test, so one made of just a centre and a radius is still drawn.
            if (m_collected.points.size() > 2)
                WritePath(parcel.severalRings, WrittenId(m_ids.parcels, id),
                    StyleAfterBlank("fill:none;stroke:black;stroke-width:0.2"));
        }
        GroupEnd();
    }

    // Runs inside the parcel numbers group, before its end tag, and so takes over that group's
    // attributes. Each arrow is a line from the number's position to the arrow's point, with the
    // arrow symbol placed there and turned by its angle.
    void WriteArrows()
    {
        const std::string width = Two(0.2);
        Line("");
        Element("<!-- Parcel arrow definition -->");
        Element(
            "<symbol " + Attribute("id", "KX_symbol_arrow") + " " + Attribute("description", "Popisná šipka") + ">");
        // A shaft from 0,0 up to 0,2.5 and two strokes meeting at its far end. The line from the
        // number ends at 0,0 of the symbol, so the head lies 2.5 units beyond it in the turned
        // direction.
        for (const char* geometry : {"0 0 0 2.5", "-0.5 1.7 0 2.5", "0.5 1.7 0 2.5"})
            SymbolChildLine(SymbolChild {SymbolChild::Line, geometry, "black"}, width);
        Element("</symbol>");
        Line("");
        Element("<!-- Parcels arrows usage -->");
        for (const auto& [id, parcel] : m_map.Parcels()) {
            for (const VfkArrow& arrow : parcel.arrows) {
                Element("<line " + Attribute("x1", Two(parcel.number.x)) + " " + Attribute("y1", Two(parcel.number.y))
                    + " " + Attribute("x2", Two(arrow.x)) + " " + Attribute("y2", Two(arrow.y)) + " "
                    + Attribute("stroke", "black") + " " + Attribute("stroke-width", width) + " />");
                Placement("KX_symbol_arrow", arrow.x, arrow.y, arrow.angle);
            }
        }
    }

    void WriteParcelNumbersGroup()
    {
        GroupStart({"KX_text_parcel", "", "-3", "165,0,124", "KX_text_mapy", "5"});
        for (const auto& [mapId, parcel] : m_map.Parcels()) {
            // The number and the part numbers carry the same written id as the parcel's outline,
            // which ties them to the parcel.
            const std::string& id = WrittenId(m_ids.parcels, mapId);
            if (!parcel.number.text.empty())
                WriteText(parcel.number, &id);
            for (const VfkText& part : parcel.partNumbers) {
                if (!part.text.empty())
                    WriteText(part, &id);
            }
        }
        WriteArrows();
        GroupEnd();
    }

    // "M" and every vertex as "x,y " of the polylines, " M " between them.
    std::string VertexData(const std::vector<const VfkSegments*>& lines) const
    {
        // Two polylines 0,0 1,0 and 5,5 6,5 give "M0.00,0.00 1.00,0.00  M 5.00,5.00 6.00,5.00 ".
        // Each "M" lifts the pen, so separate lines are not joined. Segment codes are not looked
        // at: every stretch comes out straight.
        std::string d = "M";
        bool firstLine = true;
        for (const VfkSegments* line : lines) {
            if (!firstLine)
                d += " M ";
            firstLine = false;
            for (const VfkSegment& segment : *line) {
                // Segments refer to points by index. One whose index is not in the map's list is
                // left out, and its neighbours are then joined directly.
                if (segment.point >= 0 && static_cast<size_t>(segment.point) < m_map.Points().size())
                    d += XY(m_map.Points()[static_cast<size_t>(segment.point)]) + " ";
            }
        }
        return d;
    }

    void WriteBpejGroup()
    {
        GroupStart({"KX_BPEJ", "KX_BPEJ", "-3", "127,255,255", "KX_text_mapy", "10"});
        for (const auto& [code, area] : m_map.BpejAreas()) {
            // All boundaries of an area go into a single path, so the area has one element with
            // its id. The labels below are written without one.
            const std::vector<const VfkSegments*> lines = area.CollectBoundaries();
            if (!lines.empty())
                Element("<path " + Attribute("id", WrittenId(m_ids.bpej, code)) + " "
                    + Attribute("style", "fill:none;stroke:orange;stroke-width:1") + " "
                    + Attribute("d", VertexData(lines)) + "/>");
            for (const VfkText& label : area.labels) {
                if (!label.text.empty())
                    WriteText(label, nullptr);
            }
            Line("");
        }
        GroupEnd();
    }

    void WriteCadastralAreaGroup()
    {
        GroupStart({"KX_hranice_KU", "KX_hranice_KU", "-3", "255,0,0", "", "10"});
        constexpr int32_t firstAreaBoundary = 20100;
        constexpr int32_t lastAreaBoundary = 20899;
        // Both ends of the range belong to it: 20100 and 20899 are drawn, 20900 is not.
        for (const VfkBoundary& boundary : m_map.ParcelBoundaries()) {
            if (boundary.typeCode < firstAreaBoundary || boundary.typeCode > lastAreaBoundary
                || boundary.segments.empty())
                continue;
            Element("<path " + Attribute("style", "fill:none;stroke:black;stroke-width:1") + " "
                + Attribute("d", VertexData({&boundary.segments})) + "/>");
        }
        GroupEnd();
    }

    void WriteBuildingGroup()
    {
        GroupStart({"KX_hranice_budov", "KX_hranice_budov", "30", "255,191,0", "", "10"});
        for (const auto& [id, building] : m_map.Buildings()) {
            building.CollectPoints(m_collected);
            WritePath(building.severalRings, WrittenId(m_ids.buildings, id),
                StyleAfterBlank("fill:none;stroke:black;stroke-width:1"));
        }
        GroupEnd();
    }

    void WriteBuildingNumbersGroup()
    {
        GroupStart({"KX_cisla_budov", "KX_cisla_budov", "-3", "165,82,0", "KX_text_mapy", "5"});
        for (const auto& [id, building] : m_map.Buildings()) {
            auto type = m_map.BuildingTypes().find(building.typeCode);
            // A type code missing from the table gives an empty abbreviation. For the codes 1 and
            // 2 the blank and the number are added in any case, so the test for an empty label
            // drops only buildings of other types.
            std::string label = type == m_map.BuildingTypes().end() ? std::string() : type->second.abbreviation;
            if (building.typeCode == 1 || building.typeCode == 2)
                label += " " + building.numberLabel.text;
            if (label.empty())
                continue;
            // The number's position and size serve the whole label, also for types whose number is
            // not part of it.
            const VfkText& position = building.numberLabel;
            Element("<text " + Attribute("x", Two(position.x)) + " " + Attribute("y", Two(position.y)) + " "
                + VfkSvgWriter::TextAnchors(position.referencePoint) + " " + Attribute("fill", "black") + " "
                + Attribute("font-size", Two(position.size)) + ">" + Escaped(label, false) + "</text>");
        }
        GroupEnd();
    }

    void WriteOtherTextsGroup()
    {
        GroupStart({"KX_prvky_mapy", "KX_prvky_mapy", "-3", "0,255,0", "KX_text_mapy", "15"});
        for (const VfkText& text : m_map.OtherTexts()) {
            // An entry that has only a symbol was dealt with in WriteSymbolsGroup and adds nothing
            // here.
            if (!text.text.empty())
                WriteText(text, nullptr);
        }
        GroupEnd();
    }

    void WriteInnerDrawingsGroup()
    {
        GroupStart({"KX_vnitrni_kresby", "KX_vnitrni_kresby", "-3", "153,153,153", "", "5"});
        constexpr int32_t innerDrawing = 21800;
        for (const VfkInnerLine& line : m_map.InnerLines()) {
            if (line.typeCode != innerDrawing)
                continue;
            // The loop below only appends, so the points of the previous line or polygon have to
            // go first.
            m_collected.Clear();
            for (const VfkSegment& segment : line.segments) {
                // Vertices that never arrived stay placeholders in inner lines: leave them out.
                if (segment.point >= 0 && static_cast<size_t>(segment.point) < m_map.Points().size()) {
                    // Points and segments are added in pairs, which keeps the equal indices that
                    // WritePath and ArcData depend on. If every vertex is left out, WritePath gets
                    // no points and writes nothing.
                    m_collected.points.push_back(m_map.Points()[static_cast<size_t>(segment.point)]);
                    m_collected.segments.push_back(segment);
                }
            }
            // Closing is asked for throughout, but CloseRing acts only where a line returns to its
            // start, so open lines stay open. The tab in the id reaches the file as a character
            // reference.
            WritePath(true, "InnerDrawing\t", StyleAfterBlank("fill:none;stroke:red;stroke-width:1"));
        }
        GroupEnd();
    }

    const VfkMapData& m_map;
    const RenamedIds m_ids;
    std::string m_out;
    // Null while rendering into a string; otherwise borrowed from the caller for the length of
    // WriteTo.
    Platform::FileBeside* m_file = nullptr;
    // Turns false at the first failed write and does not turn back.
    bool m_written = true;
    VfkCollected m_collected; // reused for every polygon
};

// The angle at `centre` between the directions to a and b, from 0 to half a turn. It has no sign,
// so it does not tell which way round the turn goes.
double Angle(const VfkPoint& a, const VfkPoint& b, const VfkPoint& centre)
{
    const double ax = a.x - centre.x, ay = a.y - centre.y, bx = b.x - centre.x, by = b.y - centre.y;
    const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
    // A point lying on the centre has no direction; returning 0 avoids a division by zero.
    if (lengths == 0.0)
        return 0.0;
    // Rounding can push the quotient just past 1 or -1, where acos would give NaN.
    return std::acos(std::clamp((ax * bx + ay * by) / lengths, -1.0, 1.0));
}

} // namespace

// The steps depend on each other from left to right: nothing is written unless the file is open,
// and MoveIntoPlace is called only when every write succeeded. False means that one of the three
// failed.
bool VfkSvgWriter::Write(
    const VfkMapData& map, const std::wstring& path, int32_t units, bool centre, double originX, double originY)
{
    Platform::FileBeside file(NativePath(path));
    return file.IsOpen() && Output(map).WriteTo(file, units, centre, originX, originY)
        && file.MoveIntoPlace(Platform::ExistingFile::Replace);
}

std::string VfkSvgWriter::Render(const VfkMapData& map, int32_t units, bool centre, double originX, double originY)
{
    return Output(map).Render(units, centre, originX, originY);
}

// Lists every id, also the unchanged ones, whereas Output keeps only the renamed. Both rest on
// RenamedIdsOf, so a lookup here matches the id in a file written from the same map.
VfkSvgWriter::WrittenIds VfkSvgWriter::IdsOf(const VfkMapData& map)
{
    return {WrittenIdsOf(map.Parcels()), WrittenIdsOf(map.Buildings()), WrittenIdsOf(map.BpejAreas())};
}

// Values outside 1 to 9, such as 0, fall back to "middle" for both attributes, so a text always
// gets an anchor and a baseline.
std::string VfkSvgWriter::TextAnchors(int32_t referencePoint)
{
    const char* anchor = "middle";
    if (referencePoint == 1 || referencePoint == 4 || referencePoint == 7)
        anchor = "start";
    else if (referencePoint == 3 || referencePoint == 6 || referencePoint == 9)
        anchor = "end";
    const char* baseline = "middle";
    if (referencePoint >= 1 && referencePoint <= 3)
        baseline = "baseline";
    else if (referencePoint >= 4 && referencePoint <= 6)
        baseline = "hanging";
    return Attribute("text-anchor", anchor) + " " + Attribute("alignment-baseline", baseline);
}

// Finds the centre at equal distance from all three points. For 0,0, 1,1 and 2,0, d is -4, the
// centre 1,0 and the radius 1. Three points on one line, or two equal ones, make d zero and give
// no circle.
std::optional<VfkSvgWriter::Circle> VfkSvgWriter::CircleThroughPoints(
    const VfkPoint& p, const VfkPoint& q, const VfkPoint& r)
{
    const double d = 2.0 * (p.x * (q.y - r.y) + q.x * (r.y - p.y) + r.x * (p.y - q.y));
    if (d == 0.0)
        return std::nullopt;
    const double p2 = p.x * p.x + p.y * p.y, q2 = q.x * q.x + q.y * q.y, r2 = r.x * r.x + r.y * r.y;
    const VfkPoint centre {(p2 * (q.y - r.y) + q2 * (r.y - p.y) + r2 * (p.y - q.y)) / d,
        (p2 * (r.x - q.x) + q2 * (p.x - r.x) + r2 * (q.x - p.x)) / d};
    const double radius = std::hypot(p.x - centre.x, p.y - centre.y);
    // Points almost on one line make d tiny, and the division can then overflow. No circle is
    // returned in that case, and ArcData draws a straight line instead.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radius))
        return std::nullopt;
    return Circle {centre, radius};
}

bool VfkSvgWriter::IsLargeArc(const VfkPoint& p, const VfkPoint& q, const VfkPoint& r, const VfkPoint& centre)
{
    // The limit is slightly below pi, so that a half circle, whose two angles add up to pi, counts
    // as large despite small rounding errors.
    return Angle(q, r, centre) + Angle(p, q, centre) > 3.1415926;
}

// The command leaves out p, because an SVG arc starts at the current point: the path must already
// stand there. For 0,0, 1,1 and 2,0 the result is " A 1.000000 1.000000 0 1 0 2.000000 0.000000",
// with a leading blank.
std::optional<std::string> VfkSvgWriter::ArcCommand(const VfkPoint& p, const VfkPoint& q, const VfkPoint& r)
{
    const std::optional<Circle> circle = CircleThroughPoints(p, q, r);
    if (!circle)
        return std::nullopt;
    const VfkPoint& c = circle->centre;
    const bool large = IsLargeArc(p, q, r, c);
    // The sign of the cross product of the directions from the centre to p and to q picks the
    // sweep flag. In the example above it is (-1) * 1 - 0 * 0 = -1, which gives 0.
    const bool sweep = (p.x - c.x) * (q.y - c.y) - (p.y - c.y) * (q.x - c.x) > 0;
    const std::string radius = Six(circle->radius);
    return " A " + radius + " " + radius + " 0 " + (large ? "1" : "0") + " " + (sweep ? "1" : "0") + " " + Six(r.x)
        + " " + Six(r.y);
}

// Two half circles are needed, because an SVG arc that ends where it starts is not drawn. Centre
// 10,10 with radius 2 starts at 12,10, goes to 8,10 and comes back to 12,10.
std::string VfkSvgWriter::CirclePath(const VfkPoint& centre, double radius)
{
    const std::string rho = Six(radius);
    return "M " + Six(centre.x + radius) + " " + Six(centre.y) + " A " + rho + " " + rho + " 0 1 0 "
        + Six(centre.x - radius) + " " + Six(centre.y) + " A " + rho + " " + rho + " 0 1 0 " + Six(centre.x + radius)
        + " " + Six(centre.y);
}

// `style` is a complete attribute text that is inserted as it stands, so the caller has to have
// escaped it.
std::string VfkSvgWriter::CircleElement(
    const VfkPoint& p, const VfkPoint& q, const VfkPoint& r, const std::string& style)
{
    const std::optional<Circle> circle = CircleThroughPoints(p, q, r);
    if (!circle || !(circle->radius > 0.0))
        return "Invalid Points for Circle";
    return "<circle " + style + " cx = \"" + Six(circle->centre.x) + "\" " + Attribute("cy", Six(circle->centre.y))
        + " " + Attribute("r", Six(circle->radius)) + " />";
}
