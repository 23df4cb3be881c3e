/*
 * Reads a drawing back through CDocumentXMLParser and lists where it differs from what the map
 * data call for. GroupContents turns the map into one list of expected descriptions per layer
 * group, and Describe turns the elements read into text of the same form, so the two are compared
 * as strings, position by position. Rotations are kept apart from the text because they need a
 * tolerance. Faults drives all this through a Checker, which gathers messages instead of stopping
 * at the first. The groups, their specifications and their expected contents are matched by index,
 * so the three orders must agree.
 */
#include "support/VfkReadBack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <optional>
#include <set>

#include "Drawing/CACBlock.h"
#include "Drawing/CACCircle.h"
#include "Drawing/CACGroup.h"
#include "Drawing/CACGroupEnd.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACText.h"
#include "Drawing/CACUse.h"
#include "Drawing/CDocumentXMLParser.h"
#include "Drawing/VfkMapData.h"
#include "Drawing/VfkSvgWriter.h"
#include "Library/utils.h"
#include "Text/CLocaleNumbers.h"

namespace korvex::test {

namespace {

// What each layer group carries, in the order of the file.
struct GroupSpec {
    // The group's layer name, which also starts the messages about that group.
    const char* layer;
    const char* lineStyle;
    const char* lineWeight;
    int32_t colour;
    // An empty text here still requires the attribute to be present in the file, with an empty
    // value.
    const char* textStyle;
    double fontSize;
};

// The position in this table is the index given to Group and into the result of GroupContents, so
// a row may only be moved or added together with its counterpart there.
constexpr std::array<GroupSpec, 9> kGroups = {{
    {"KX_mapove_znacky", "KX_znacky_kultur", "-3", 0xFFFFFF, "", 10},
    {"KX_hranice_parcel", "KX_hranice_parcel", "-3", 0x007F00, "", 10},
    {"KX_text_parcel", "", "-3", 0xA5007C, "KX_text_mapy", 5},
    {"KX_BPEJ", "KX_BPEJ", "-3", 0x7FFFFF, "KX_text_mapy", 10},
    {"KX_hranice_KU", "KX_hranice_KU", "-3", 0xFF0000, "", 10},
    {"KX_hranice_budov", "KX_hranice_budov", "30", 0xFFBF00, "", 10},
    {"KX_cisla_budov", "KX_cisla_budov", "-3", 0xA55200, "KX_text_mapy", 5},
    {"KX_prvky_mapy", "KX_prvky_mapy", "-3", 0x00FF00, "KX_text_mapy", 15},
    {"KX_vnitrni_kresby", "KX_vnitrni_kresby", "-3", 0x999999, "", 5},
}};

// A symbol block: its children as "L" (line), "C" (circle) or "P" (path) with
// their stroke colour, and the stroke width they all have.
struct SymbolSpec {
    const char* id;
    const char* description;
    // Compared as a whole with the text CheckSymbols builds, so the order, the comma with one
    // space and the six upper-case digits all count.
    const char* children;
    double strokeWidth;
};

// The number of entries is compared with the number of blocks read, so a block that is missing
// here is reported as well as one that is missing from the drawing.
const std::vector<SymbolSpec>& Symbols()
{
    static const std::vector<SymbolSpec> symbols = {
        {"KX_symbol_302", "Chmelnice", "L FF0000, L FF0000", 0.01},
        {"KX_symbol_303", "Vinice", "L 008000, P 008000", 0.01},
        {"KX_symbol_304", "Zahrada", "C FFA500, L FFA500", 0.01},
        {"KX_symbol_305", "Ovocný sad", "C 00FF00, L 00FF00, L 00FF00", 0.01},
        {"KX_symbol_306", "Trvalý travní porost", "L 0000FF, L 0000FF", 0.01},
        {"KX_symbol_307", "Pastvina", "P FFC0CB", 0.01},
        {"KX_symbol_308", "Lesní půda bez rozlišení druhu porostu", "L A52A2A, L A52A2A, L A52A2A", 0.01},
        {"KX_symbol_314", "Park, okrasná zahrada", "C EE82EE, P EE82EE, C EE82EE", 0.01},
        {"KX_symbol_315", "Hřbitov", "L 808080, L 808080", 0.01},
        {"KX_symbol_316", "Neplodná půda", "L 00FFFF, P 00FFFF", 0.01},
        {"KX_symbol_318", "Nemovitá kulturní památka", "L 000000, P 000000, L 000000", 0.01},
        {"KX_symbol_319", "Zbořeniště, společný dvůr", "P FFD700", 0.01},
        {"KX_symbol_402", "Budova", "C FF7F50", 0.01},
        {"KX_symbol_404", "Budova zděná, betonová, kovová, evidovaná", "C FF7F50", 0.01},
        {"KX_symbol_409", "Kostel, kaple nebo modlitebna", "L FF7F50, L FF7F50", 0.01},
        {"KX_symbol_410", "Synagoga", "P 00FFFF, P 00FFFF", 0.01},
        {"KX_symbol_424", "Vodní dílo", "P 00FFFF", 0.01},
        {"KX_symbol_701", "Dobývací prostor", "P 000080", 0.01},
        {"KX_symbol_802", "Koryto vodního toku", "L 800000, P 800000", 0.01},
        {"KX_symbol_803", "Vodní nádrž", "L DDA0DD, L DDA0DD", 0.01},
        {"KX_symbol_804", "Zamokřená plocha (močál, mokřad, bažina)", "L 4B0082", 0.01},
        {"KX_symbol_arrow", "Popisná šipka", "L 000000, L 000000, L 000000", 0.2},
    };
    return symbols;
}

// The value as the file holds it: rounded to the decimals written.
double Written(double value, int decimals)
{
    return LeadingDoubleC(FixedC(value, decimals)).value_or(0.0);
}

// Positions are compared as this text, so differences that vanish at two decimals do not count.
std::string XY(double x, double y)
{
    return FixedC(x, 2) + "," + FixedC(y, 2);
}

std::string Hex(int32_t colour)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Six digits from bit 23 down, with leading zeros kept and any higher bits left out: 0x007F00
    // gives 007F00.
    for (int shift = 20; shift >= 0; shift -= 4)
        out += digits[(colour >> shift) & 0xF];
    return out;
}

// The anchor code the reader gives for the attributes the writer makes of a
// reference point.
int32_t AnchorOf(int32_t referencePoint)
{
    // Entry 0 only lets the reference point serve as the index, since the range test below sends 0
    // and all codes outside 1 to 9 to anchor 5. Reference point 1 gives 7, 4 gives 1 and 9 gives
    // 6.
    static const std::array<int32_t, 10> anchors = {5, 7, 8, 9, 1, 2, 3, 4, 5, 6};
    return referencePoint >= 1 && referencePoint <= 9 ? anchors[static_cast<size_t>(referencePoint)] : 5;
}

// One element as read, or as the map says it must read: kind, id, position, text.
struct Expected {
    std::string description;
    // Degrees of the rotation about the element's position; none without a rotation.
    std::optional<double> rotation;
};

// The wording must match what TextExpected, UseExpected and the other builders below produce,
// character for character. Circles carry no geometry and paths only their id, so for these the
// comparison covers kind, id and order. A type not listed gets a text that no builder makes and so
// shows up as a fault.
std::string Describe(const CACDocumentElement& element)
{
    if (const auto* group = dynamic_cast<const CACGroup*>(&element))
        return "g " + group->layer;
    if (dynamic_cast<const CACGroupEnd*>(&element) != nullptr)
        return "end of group";
    if (const auto* line = dynamic_cast<const CACLine*>(&element))
        return "line " + XY(line->start.x, line->start.y) + " " + XY(line->end.x, line->end.y);
    if (dynamic_cast<const CACCircle*>(&element) != nullptr)
        return "circle";
    if (dynamic_cast<const CACPath*>(&element) != nullptr)
        return "path id=" + element.GetAttribute("id");
    if (const auto* text = dynamic_cast<const CACText*>(&element))
        return "text id=" + element.GetAttribute("id") + " " + XY(text->x, text->y) + " anchor "
            + std::to_string(text->anchor) + " '" + CUtils::WstringToStringUTF8(text->text) + "'";
    if (const auto* use = dynamic_cast<const CACUse*>(&element))
        return "use #" + use->href + " " + XY(use->x, use->y);
    return "unexpected element " + std::string(typeid(element).name());
}

// The caller decides whether a rotation is due, as the rule differs by kind of text. The map's
// text is first put through VfkTextAsRead, because white space and control characters do not come
// back as they went in.
Expected TextExpected(const VfkText& text, const std::string& id, bool rotated)
{
    Expected expected {"text id=" + id + " " + XY(text.x, text.y) + " anchor "
            + std::to_string(AnchorOf(text.referencePoint)) + " '"
            + CUtils::WstringToStringUTF8(VfkTextAsRead(text.text)) + "'",
        std::nullopt};
    if (rotated)
        expected.rotation = text.angle;
    return expected;
}

Expected UseExpected(const std::string& href, double x, double y, float angle)
{
    Expected expected {"use #" + href + " " + XY(x, y), std::nullopt};
    // Symbols turn for any angle other than exactly zero, negative ones included, unlike texts,
    // which need more than 0.001.
    if (angle != 0.0f)
        expected.rotation = angle;
    return expected;
}

bool HasPoint(const VfkMapData& map, const VfkSegment& segment)
{
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    return segment.point >= 0 && static_cast<size_t>(segment.point) < map.Points().size();
}

// What a polygon of collected points is written as: a circle, a path with the id,
// or nothing.
std::optional<Expected> PolygonExpected(const VfkCollected& collected, const std::string& id)
{
    const std::vector<VfkPoint>& points = collected.points;
    if (points.empty())
        return std::nullopt;
    // Reading the first segment relies on there being at least one whenever there are points.
    if (collected.segments.front().code == VfkCode::CircleThroughThree) {
        if (points.size() < 3)
            return std::nullopt;
        const auto circle = VfkSvgWriter::CircleThroughPoints(points[0], points[1], points[2]);
        // Written as a negated comparison so that a radius that is not a number is turned away
        // along with zero and negative ones.
        if (!circle || !(circle->radius > 0.0))
            return std::nullopt; // written as a note the reader passes over
        return Expected {"circle", std::nullopt};
    }
    return Expected {"path id=" + id, std::nullopt};
}

// Adds nothing for a polygon that is not drawn; a placeholder would shift the comparison of all
// that follows in the group.
void AddPolygon(std::vector<Expected>& out, const VfkCollected& collected, const std::string& id)
{
    if (auto expected = PolygonExpected(collected, id))
        out.push_back(*expected);
}

std::vector<Expected> SymbolPlacements(const VfkMapData& map)
{
    std::vector<Expected> out;
    auto add = [&out](const VfkText& text) {
        // Type code 0 places no symbol. Any other code becomes part of the name, so 303 refers to
        // KX_symbol_303.
        if (text.typeCode != 0)
            out.push_back(UseExpected("KX_symbol_" + std::to_string(text.typeCode), text.x, text.y, text.angle));
    };
    // Parcels, then buildings, then other texts, each in the order the map holds them; the
    // comparison goes by position, so this order is part of what is checked.
    for (const auto& [id, parcel] : map.Parcels())
        add(parcel.landType);
    for (const auto& [id, building] : map.Buildings())
        add(building.symbol);
    for (const VfkText& text : map.OtherTexts())
        add(text);
    return out;
}

std::vector<Expected> ParcelPolygons(const VfkMapData& map, const VfkSvgWriter::WrittenIds& ids)
{
    std::vector<Expected> out;
    VfkCollected collected;
    for (const auto& [id, parcel] : map.Parcels()) {
        // A parcel without a number text has no outline expected, and one with fewer than three
        // collected points has none either.
        if (parcel.number.text.empty())
            continue;
        parcel.CollectPoints(collected);
        if (collected.points.size() > 2)
            AddPolygon(out, collected, ids.parcels.at(id));
    }
    return out;
}

std::vector<Expected> ParcelNumbers(const VfkMapData& map, const VfkSvgWriter::WrittenIds& ids)
{
    std::vector<Expected> out;
    // Small and negative angles count as no rotation here, and then CheckRotation requires that
    // the element has no transformation at all.
    auto rotated = [](const VfkText& text) { return text.angle > 0.001f; };
    for (const auto& [mapId, parcel] : map.Parcels()) {
        const std::string& id = ids.parcels.at(mapId);
        if (!parcel.number.text.empty())
            out.push_back(TextExpected(parcel.number, id, rotated(parcel.number)));
        // Part numbers carry the id of their parcel, so several texts in this group can share one
        // id. They are looked at even when the parcel's own number is empty.
        for (const VfkText& part : parcel.partNumbers) {
            if (!part.text.empty())
                out.push_back(TextExpected(part, id, rotated(part)));
        }
    }
    // A second pass, because the arrows of all parcels come after the last number. Each arrow is a
    // pair: a line from the number's position to the arrow's, then the arrow symbol at that end.
    for (const auto& [id, parcel] : map.Parcels()) {
        for (const VfkArrow& arrow : parcel.arrows) {
            out.push_back({"line " + XY(parcel.number.x, parcel.number.y) + " " + XY(arrow.x, arrow.y), std::nullopt});
            out.push_back(UseExpected("KX_symbol_arrow", arrow.x, arrow.y, arrow.angle));
        }
    }
    return out;
}

std::vector<Expected> TextsOf(const std::vector<VfkText>& texts)
{
    std::vector<Expected> out;
    for (const VfkText& text : texts) {
        // Texts without content are left out. The others are expected with an empty id.
        if (!text.text.empty())
            out.push_back(TextExpected(text, "", text.angle > 0.001f));
    }
    return out;
}

std::vector<Expected> BpejAreas(const VfkMapData& map, const VfkSvgWriter::WrittenIds& ids)
{
    std::vector<Expected> out;
    for (const auto& [code, area] : map.BpejAreas()) {
        bool anyVertex = false;
        // One segment that refers to an existing point is enough for the whole area to be expected
        // as a single path, however many boundary lines it has.
        for (const VfkSegments* line : area.CollectBoundaries())
            anyVertex = anyVertex
                || std::any_of(line->begin(), line->end(), [&map](const VfkSegment& s) { return HasPoint(map, s); });
        if (anyVertex)
            out.push_back({"path id=" + ids.bpej.at(code), std::nullopt});
        // The labels follow their own area directly and are expected even when the area has no
        // path.
        const std::vector<Expected> labels = TextsOf(area.labels);
        out.insert(out.end(), labels.begin(), labels.end());
    }
    return out;
}

std::vector<Expected> CadastralAreaBoundaries(const VfkMapData& map)
{
    std::vector<Expected> out;
    for (const VfkBoundary& boundary : map.ParcelBoundaries()) {
        // Type codes from 20100 to 20899, both ends included, belong to this group. Each such
        // boundary with at least one existing point gives its own path, with an empty id.
        const bool area = boundary.typeCode >= 20100 && boundary.typeCode <= 20899;
        if (area && std::any_of(boundary.segments.begin(), boundary.segments.end(),
                        [&map](const VfkSegment& s) { return HasPoint(map, s); }))
            out.push_back({"path id=", std::nullopt});
    }
    return out;
}

std::vector<Expected> BuildingPolygons(const VfkMapData& map, const VfkSvgWriter::WrittenIds& ids)
{
    std::vector<Expected> out;
    VfkCollected collected;
    for (const auto& [id, building] : map.Buildings()) {
        // Unlike parcels, buildings have no minimum of three points here: one or two collected
        // points still make a path, unless the first segment calls for a circle.
        building.CollectPoints(collected);
        AddPolygon(out, collected, ids.buildings.at(id));
    }
    return out;
}

std::vector<Expected> BuildingNumbers(const VfkMapData& map)
{
    std::vector<Expected> out;
    for (const auto& [id, building] : map.Buildings()) {
        const auto type = map.BuildingTypes().find(building.typeCode);
        // A copy, so position and reference point stay those of the number label while the text is
        // put together anew.
        VfkText label = building.numberLabel;
        label.text = type == map.BuildingTypes().end() ? std::string() : type->second.abbreviation;
        // Only codes 1 and 2 show the number after the abbreviation. The space is added
        // regardless, so with both parts empty the text is a single space, which passes the test
        // below and is expected to be read back as an empty text.
        if (building.typeCode == 1 || building.typeCode == 2)
            label.text += " " + building.numberLabel.text;
        if (!label.text.empty())
            out.push_back(TextExpected(label, "", false));
    }
    return out;
}

std::vector<Expected> InnerDrawings(const VfkMapData& map)
{
    std::vector<Expected> out;
    VfkCollected collected;
    for (const VfkInnerLine& line : map.InnerLines()) {
        if (line.typeCode != 21800)
            continue;
        collected.Clear();
        for (const VfkSegment& segment : line.segments) {
            // Point and segment are added together, which keeps the two lists the same length and
            // makes sure PolygonExpected finds a first segment whenever it finds a point. Segments
            // without an existing point are left out of both.
            if (HasPoint(map, segment)) {
                collected.points.push_back(map.Points()[static_cast<size_t>(segment.point)]);
                collected.segments.push_back(segment);
            }
        }
        // The tab at the end is part of the id that is compared.
        AddPolygon(out, collected, "InnerDrawing\t");
    }
    return out;
}

std::vector<std::vector<Expected>> GroupContents(const VfkMapData& map)
{
    // Ids as the writer gives them: without the characters XML cannot hold, and
    // distinct.
    const VfkSvgWriter::WrittenIds ids = VfkSvgWriter::IdsOf(map);
    // The order is that of kGroups. Other texts feed two groups: their symbols go into the first,
    // their wording into the eighth.
    return {SymbolPlacements(map), ParcelPolygons(map, ids), ParcelNumbers(map, ids), BpejAreas(map, ids),
        CadastralAreaBoundaries(map), BuildingPolygons(map, ids), BuildingNumbers(map), TextsOf(map.OtherTexts()),
        InnerDrawings(map)};
}

// Collects faults in a list owned by the caller, which must outlive the checker. A failed
// requirement does not end a check by itself; where going on would make no sense, the method
// returns after it.
class Checker {
public:
    explicit Checker(std::vector<std::string>& faults)
        : m_faults(faults)
    {
    }

    void Require(bool condition, const std::string& what)
    {
        if (!condition)
            m_faults.push_back(what);
    }

    void CheckGroupStart(const CACDocumentElement* element, const GroupSpec& spec)
    {
        // A null element is allowed and casts to null, so a group that was not found is reported
        // by name and the remaining checks of it are skipped.
        const auto* group = dynamic_cast<const CACGroup*>(element);
        if (group == nullptr) {
            Require(false, std::string("no group ") + spec.layer);
            return;
        }
        const std::string name = spec.layer;
        Require(group->layer == spec.layer, name + ": layer " + group->layer);
        Require(group->id.empty() && group->label.empty(), name + ": id or label set");
        Require(group->groupColor == spec.colour, name + ": colour " + Hex(group->groupColor));
        // Values that must have survived as plain attributes of the group. The null for ADcolor
        // asks only that the attribute exists, as the colour itself is compared through groupColor
        // above.
        const std::pair<const char*, const char*> kept[] = {{"line-style", spec.lineStyle}, {"RApen", "1"},
            {"ADlineWeight", spec.lineWeight}, {"text-style", spec.textStyle}, {"font-name", "Arial"},
            {"is-bold", "0"}, {"is-italic", "0"}, {"ADcolor", nullptr}};
        for (const auto& [attribute, value] : kept) {
            const auto found = group->attributes.find(attribute);
            Require(found != group->attributes.end() && (value == nullptr || found->second == value),
                name + ": attribute " + attribute);
        }
        Require(group->drawAttributes != nullptr && group->drawAttributes->fontSize == spec.fontSize,
            name + ": font size");
    }

    void CheckContent(const std::string& layer, const std::vector<const CACDocumentElement*>& read,
        const std::vector<Expected>& expected)
    {
        // Running to the longer list reports surplus elements as well as missing ones, with
        // "nothing" standing for the side that has ended.
        const size_t count = std::max(read.size(), expected.size());
        for (size_t i = 0; i < count; ++i) {
            const std::string got = i < read.size() ? Describe(*read[i]) : "nothing";
            const std::string want = i < expected.size() ? expected[i].description : "nothing";
            if (got != want) {
                Require(false, layer + " element " + std::to_string(i) + ": read " + got + ", expected " + want);
                return; // the rest is shifted: one line says enough
            }
            // Reached only when both lists have an element i: when one has ended, the texts above
            // differ and the method has returned.
            CheckRotation(layer + " element " + std::to_string(i), *read[i], expected[i].rotation);
        }
    }

    // A rotation about the element's own position by the angle written (two
    // decimals); no transformation at all without one.
    void CheckRotation(const std::string& where, const CACDocumentElement& element, std::optional<double> angle)
    {
        const TACTransformation* transformation = element.GetTranformation();
        if (!angle) {
            Require(transformation == nullptr, where + ": rotated");
            return;
        }
        // An angle that rounds to 0.00, such as 0.002, still needs a transformation here; the
        // check below then expects it to turn by nothing.
        if (transformation == nullptr) {
            Require(false, where + ": not rotated");
            return;
        }
        double x = 0, y = 0;
        if (const auto* text = dynamic_cast<const CACText*>(&element))
            x = text->x, y = text->y;
        else if (const auto* use = dynamic_cast<const CACUse*>(&element))
            x = use->x, y = use->y;
        // The file holds degrees with two decimals, so the angle is rounded the same way before
        // its sine and cosine are taken.
        const double radians = Written(*angle, 2) * std::numbers::pi / 180.0;
        // The permitted shift grows with the coordinates, as rounding errors do: near the origin
        // it is 0.000001, at 700000 it is 0.7.
        const double scale = std::max({1.0, std::fabs(x), std::fabs(y)});
        double fx = x, fy = y;
        // A rotation about a point leaves that point where it is, so applying it to the element's
        // own position shows whether the centre is right.
        transformation->Apply(fx, fy);
        Require(std::fabs(fx - x) <= 1e-6 * scale && std::fabs(fy - y) <= 1e-6 * scale,
            where + ": the rotation moves its position");
        // The first column of a rotation matrix is the cosine and sine of its angle, so 90 degrees
        // must give 0 and 1.
        Require(std::fabs(transformation->m00 - std::cos(radians)) < 1e-9
                && std::fabs(transformation->m10 - std::sin(radians)) < 1e-9,
            where + ": rotated by another angle than " + FixedC(*angle, 2));
    }

    void CheckSymbols(const CACDocument& document)
    {
        Require(document.blocks.size() == Symbols().size(),
            "symbol blocks: " + std::to_string(document.blocks.size()));
        for (const SymbolSpec& spec : Symbols()) {
            const auto found = document.blocks.find(spec.id);
            if (found == document.blocks.end()) {
                Require(false, std::string("no symbol ") + spec.id);
                // Goes on to the next symbol, so one missing block does not hide faults in the
                // others.
                continue;
            }
            const CACBlock& block = *found->second;
            Require(block.description == spec.description, std::string(spec.id) + ": description " + block.description);
            std::string children;
            for (const CACDocumentElement* child : block.blockElements) {
                const char* kind = dynamic_cast<const CACLine*>(child) != nullptr ? "L"
                    : dynamic_cast<const CACCircle*>(child) != nullptr           ? "C"
                    : dynamic_cast<const CACPath*>(child) != nullptr             ? "P"
                                                                                 : "?";
                const TACDrawAttributes* draw = child->drawAttributes.get();
                // Builds the same form as SymbolSpec::children: a line and a path in 008000 give
                // "L 008000, P 008000". A child without drawing attributes puts "no colour" in the
                // text and also fails the width check.
                children += (children.empty() ? "" : ", ") + std::string(kind) + " "
                    + (draw != nullptr ? Hex(draw->color) : "no colour");
                Require(draw != nullptr && draw->lineWidth == Written(spec.strokeWidth, 2),
                    std::string(spec.id) + ": stroke width");
            }
            Require(children == spec.children, std::string(spec.id) + ": children " + children);
        }
    }

    // Different map ids of one kind are written as different ids.
    void CheckDistinctIds(const VfkSvgWriter::WrittenIds& ids)
    {
        const std::pair<const char*, const std::map<std::string, std::string>*> kinds[]
            = {{"parcel", &ids.parcels}, {"building", &ids.buildings}, {"BPEJ", &ids.bpej}};
        for (const auto& [kind, written] : kinds) {
            std::set<std::string> distinct;
            for (const auto& [id, as] : *written)
                distinct.insert(as);
            // Ids written alike fall together in the set: two parcels written under one id leave
            // one entry against two in the map.
            Require(distinct.size() == written->size(), std::string(kind) + " ids written alike");
        }
    }

    static bool Finite(std::initializer_list<double> values)
    {
        return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
    }

    // Covers the coordinates, the transformation and the drawing sizes of an element. It catches
    // what the comparison in CheckContent leaves out, such as the centre of a circle or the points
    // of a path.
    void CheckFinite(const CACDocumentElement& element)
    {
        bool finite = true;
        if (const auto* line = dynamic_cast<const CACLine*>(&element))
            finite = Finite({line->start.x, line->start.y, line->end.x, line->end.y});
        else if (const auto* circle = dynamic_cast<const CACCircle*>(&element))
            finite = Finite({circle->centerX, circle->centerY, circle->radius});
        else if (const auto* text = dynamic_cast<const CACText*>(&element))
            finite = Finite({text->x, text->y});
        else if (const auto* use = dynamic_cast<const CACUse*>(&element))
            finite = Finite({use->x, use->y});
        else if (const auto* path = dynamic_cast<const CACPath*>(&element))
            for (const TACSubPath& subpath : path->subpaths)
                for (const TACPathSegment& segment : subpath.segments)
                    finite = finite && Finite({segment.x, segment.y, segment.arcAngle});
        if (const TACTransformation* t = element.GetTranformation())
            finite = finite && Finite({t->m00, t->m10, t->m01, t->m11, t->tx, t->ty});
        if (const TACDrawAttributes* draw = element.drawAttributes.get())
            finite = finite && Finite({draw->lineWidth, draw->fontSize});
        Require(finite, "a number that is not finite in " + Describe(element));
    }

private:
    std::vector<std::string>& m_faults;
};

} // namespace

// Predicts how a text from the map looks once it has been written and read again. White space is
// reduced to single spaces and dropped at both ends, and other control characters disappear
// without leaving a gap, so " a \t b " becomes "a b".
std::wstring VfkTextAsRead(const std::string& mapText)
{
    // Text that is not UTF-8 is written as the ANSI code page's, as the reader's
    // own conversion takes it.
    const std::wstring wide = CUtils::StringUTF8ToWstring(mapText);
    std::wstring condensed;
    bool blank = false;
    for (wchar_t c : wide) {
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            blank = true;
        } else if (c >= 0x20) {
            // The space is held back until another character follows, which is why none is left at
            // the end; the test for an empty result keeps one from appearing at the start.
            if (blank && !condensed.empty())
                condensed += L' ';
            blank = false;
            condensed += c;
        }
    }
    // The XML reader passes over byte-order marks (and U+FFFE, U+FFFF) with the
    // white space before a text.
    size_t start = 0;
    // Spaces are skipped here too, because one can follow a byte-order mark that was kept above.
    // Marks further inside the text stay.
    while (start < condensed.size()
        && (condensed[start] == 0xFEFF || condensed[start] == 0xFFFE || condensed[start] == 0xFFFF
            || condensed[start] == L' '))
        ++start;
    return condensed.substr(start);
}

VfkReadBack::VfkReadBack(const std::wstring& svgPath)
    : m_parser(std::make_unique<CDocumentXMLParser>())
{
    m_xml = m_parser->Parse(svgPath, nullptr);
}

VfkReadBack::~VfkReadBack() = default;

const CACDocument* VfkReadBack::Document() const
{
    const std::vector<CACDocument*>& documents = m_parser->GetDocuments();
    // Null when nothing was read. With several documents this is the first, and Faults refuses
    // that case on its own.
    return documents.empty() ? nullptr : documents.front();
}

// Gives what lies between the start and end of one top-level group, without those two elements.
// Groups nested inside are included with both their start and their end. An index past the last
// group gives an empty list.
std::vector<const CACDocumentElement*> VfkReadBack::Group(size_t index) const
{
    std::vector<const CACDocumentElement*> content;
    if (Document() == nullptr)
        return content;
    size_t group = 0;
    int depth = 0;
    for (const CACDocumentElement* element : Document()->elements) {
        const bool start = dynamic_cast<const CACGroup*>(element) != nullptr;
        const bool end = dynamic_cast<const CACGroupEnd*>(element) != nullptr;
        // Each end lowers the depth within this test. Only a return to 0 closes a top-level group;
        // a nested end leaves at least 1 and goes on to the branch below.
        if (end && --depth == 0)
            ++group;
        else if (group == index && depth > 0)
            content.push_back(element);
        // Raised after the tests above, so the start of a top-level group is still seen at depth 0
        // and not taken as content.
        if (start)
            ++depth;
    }
    return content;
}

std::vector<std::string> VfkReadBack::Faults(
    const VfkMapData& map, int32_t units, double originX, double originY) const
{
    std::vector<std::string> faults;
    Checker check(faults);
    const CACDocument* document = Document();
    // Without exactly one document the other checks have nothing to work on, so this is the only
    // fault returned.
    if (document == nullptr || m_parser->GetDocuments().size() != 1) {
        check.Require(false, "not read as one drawing");
        return faults;
    }
    check.Require(document->unitsScale == units, "units " + FixedC(document->unitsScale, 2));
    // The document holds the origin with the opposite sign, so it is negated before the comparison
    // at two decimals.
    check.Require(XY(-document->originX, -document->originY) == XY(originX, originY),
        "origin " + XY(-document->originX, -document->originY));

    // The top level: nine groups, each closed, and nothing between them.
    std::vector<const CACDocumentElement*> starts;
    int depth = 0;
    for (const CACDocumentElement* element : document->elements) {
        // The depth is updated after this test, so a group's start is seen at 0 and its matching
        // end at 1, where it is not reported as lying outside.
        if (depth == 0 && dynamic_cast<const CACGroup*>(element) != nullptr)
            starts.push_back(element);
        else if (depth == 0)
            check.Require(false, "outside the groups: " + Describe(*element));
        depth += dynamic_cast<const CACGroup*>(element) != nullptr ? 1 : 0;
        depth -= dynamic_cast<const CACGroupEnd*>(element) != nullptr ? 1 : 0;
    }
    check.Require(starts.size() == kGroups.size(), "groups: " + std::to_string(starts.size()));

    const std::vector<std::vector<Expected>> contents = GroupContents(map);
    check.CheckDistinctIds(VfkSvgWriter::IdsOf(map));
    for (size_t g = 0; g < kGroups.size(); ++g) {
        // Too few groups do not end the loop: a missing start is passed as null, and Group gives
        // an empty list to compare with the expected contents.
        check.CheckGroupStart(g < starts.size() ? starts[g] : nullptr, kGroups[g]);
        check.CheckContent(kGroups[g].layer, Group(g), contents[g]);
    }
    check.CheckSymbols(*document);
    for (const CACDocumentElement* element : document->ownedElements)
        check.CheckFinite(*element);
    return faults;
}

} // namespace korvex::test
