/*
 * Walks a drawing document depth first and turns it into text whose numbering depends only on the
 * order of the walk. DumpDocument gives each call a fresh Dumper, whose Run hands the top elements
 * to Element. Element numbers an element, appends its text from Fields and, for a use, goes down
 * into the block it refers to. The free functions before the class format numbers, points, texts
 * and loops and keep no state; the two number maps and the growing text are what the steps of one
 * walk share.
 */
#include "support/DocumentDump.h"

#include <cstdio>
#include <map>

#include "Drawing/CACArc.h"
#include "Drawing/CACBlock.h"
#include "Drawing/CACDimension.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACHatch.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACSpline.h"
#include "Drawing/CACUse.h"
#include "Library/utils.h"

namespace korvex::test {
namespace {

// Ten significant digits hide rounding noise: 0.1 + 0.2 comes out as 0.3. Negative zero compares
// equal to 0.0 and is replaced by it, since printf would write it as -0 and the dumps would
// differ.
std::string DumpNumber(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value == 0.0 ? 0.0 : value);
    return text;
}

std::string DumpPoint(const Point3DKX& point)
{
    return "(" + DumpNumber(point.x) + "," + DumpNumber(point.y) + "," + DumpNumber(point.z) + ")";
}

std::string PointList(const std::vector<Point3DKX>& points)
{
    std::string text = "[";
    for (const Point3DKX& point : points)
        text += DumpPoint(point);
    return text + "]";
}

std::string Wide(const std::wstring& text)
{
    return "\"" + CUtils::WstringToStringUTF8(text) + "\"";
}

// Each subpath becomes one line, two spaces deeper than the given indent, with its segments
// written as kind:(x,y). An arc angle follows only when it is not zero: kind 1 at (2,3) with angle
// 0.5 gives " 1:(2,3)a0.5". An empty list gives an empty string.
std::string Loops(const std::vector<TACSubPath>& loops, const std::string& indent)
{
    std::string text;
    for (const TACSubPath& loop : loops) {
        text += indent + "  loop";
        for (const TACPathSegment& segment : loop.segments) {
            text += " " + std::to_string(segment.kind) + ":(" + DumpNumber(segment.x) + "," + DumpNumber(segment.y) + ")";
            if (segment.arcAngle != 0.0)
                text += "a" + DumpNumber(segment.arcAngle);
        }
        text += "\n";
    }
    return text;
}

// Attributes that are not set leave no trace. Each part starts with its own space, so the result,
// even when empty, can be joined straight to the class word.
std::string Common(const CACDocumentElement& element)
{
    std::string text;
    if (element.IsColorSet())
        text += " colour=" + std::to_string(element.GetColor());
    if (!element.layerName.empty())
        text += " layer=" + Wide(element.layerName);
    if (!element.lineTypeName.empty())
        text += " ltype=" + Wide(element.lineTypeName);
    // Here and for the size below, -1 counts as not set; any other value, 0 included, is printed.
    if (element.lineTypeScale != -1.0)
        text += " ltscale=" + DumpNumber(element.lineTypeScale);
    if (element.lineTypeSize != -1.0)
        text += " width=" + DumpNumber(element.lineTypeSize);
    if (element.drawAttributes)
        text += " font-size=" + DumpNumber(element.drawAttributes->fontSize);
    return text;
}

// Takes the CACText part of an element, so Fields can use it for texts and multileaders alike.
std::string TextFields(const CACText& text)
{
    return " text=" + Wide(text.text) + " at=(" + DumpNumber(text.x) + "," + DumpNumber(text.y) + ") align=" +
           DumpPoint(text.alignPoint) + " anchor=" + std::to_string(text.anchor) +
           " multiline=" + std::to_string(text.multiLine) + " direction=" + DumpPoint(text.direction) + " font=\"" +
           text.fontFamily + "\" bold=" + std::to_string(text.bold) + " italic=" + std::to_string(text.italic) +
           " underline=" + std::to_string(text.underline) + " plain=" + std::to_string(text.plainText);
}

// The stored counts are printed beside the lists themselves, so a count that disagrees with its
// list shows in the dump.
std::string HatchFields(const CACHatch& hatch)
{
    std::string text = " pattern=" + Wide(hatch.patternName) + " fill=(" + std::to_string(hatch.fillRed) + "," +
                       std::to_string(hatch.fillGreen) + "," + std::to_string(hatch.fillBlue) + ") style=" +
                       std::to_string(hatch.hatchStyle) + " type=" + std::to_string(hatch.patternType) +
                       " angle=" + DumpNumber(hatch.patternAngle) + " scale=" + DumpNumber(hatch.patternScale) +
                       " counts=" + std::to_string(hatch.patternLineCount) + "," +
                       std::to_string(hatch.seedPointCount) + "," + std::to_string(hatch.boundaryPathCount);
    if (hatch.boundary != nullptr)
        text += " declared=" + std::to_string(hatch.boundary->segmentCount) + "," +
                std::to_string(hatch.boundary->arcCount);
    // A line with angle 45, base (0,0), offset (0,3) and dashes 2 and -1 gives "
    // line=45@(0,0)+(0,3):2:-1".
    for (const HatchPatternLine& line : hatch.patternLines) {
        text += " line=" + DumpNumber(line.angle) + "@(" + DumpNumber(line.baseX) + "," + DumpNumber(line.baseY) + ")+(" +
                DumpNumber(line.offsetX) + "," + DumpNumber(line.offsetY) + ")";
        for (const double dash : line.dashes)
            text += ":" + DumpNumber(dash);
    }
    return text + " seeds=" + PointList(hatch.seedPoints);
}

class Dumper {
public:
    std::string Run(const CACDocument& document)
    {
        for (const CACDocumentElement* element : document.elements)
            Element(*element, document, "");
        return m_text;
    }

private:
    // The size is read before the insertion, so the first element gets 1. For a known address
    // emplace changes nothing and returns the old entry, and first becomes false.
    std::string Name(const CACDocumentElement& element, bool& first)
    {
        const auto [found, inserted] = m_elements.emplace(&element, m_elements.size() + 1);
        first = inserted;
        return "E" + std::to_string(found->second);
    }

    std::string BlockName(const std::string& id)
    {
        const auto found = m_blocks.emplace(id, m_blocks.size() + 1).first;
        return "B" + std::to_string(found->second);
    }

    // Two uses of one block holding a single line give E1 USE B1, E2 LINE, E3 USE B1, E2 again.
    // The element is numbered before its block is walked, so a use met again inside its own block
    // ends as "again" and the recursion stops.
    void Element(const CACDocumentElement& element, const CACDocument& document, const std::string& indent)
    {
        bool first = false;
        const std::string name = Name(element, first);
        if (!first) {
            m_text += indent + name + " again\n";
            return;
        }
        m_text += indent + name + " " + Fields(element, indent) ;
        if (const auto* use = dynamic_cast<const CACUse*>(&element)) {
            // A use whose block is not in the document keeps its USE line, block number included,
            // and has no members after it.
            const auto found = document.blocks.find(use->href);
            if (found == document.blocks.end())
                return;
            for (const CACDocumentElement* member : found->second->blockElements)
                Element(*member, document, indent + "    ");
        }
    }

    // Returns the rest of the element's text with its final line feed, which Element relies on.
    // The first matching cast decides the class, so the order of the tests matters.
    std::string Fields(const CACDocumentElement& element, const std::string& indent)
    {
        const std::string common = Common(element);
        if (const auto* use = dynamic_cast<const CACUse*>(&element)) {
            // The transformation may be null and is then left out. An identity prints as t=[1 0 0
            // 1 0 0], in the order m00 m10 m01 m11 tx ty.
            const TACTransformation* t = use->GetTranformation();
            std::string text = "USE " + BlockName(use->href) + common;
            if (t != nullptr)
                text += " t=[" + DumpNumber(t->m00) + " " + DumpNumber(t->m10) + " " + DumpNumber(t->m01) + " " +
                        DumpNumber(t->m11) + " " + DumpNumber(t->tx) + " " + DumpNumber(t->ty) + "]";
            return text + "\n";
        }
        if (const auto* dimension = dynamic_cast<const CACDimension*>(&element))
            return "DIMENSION" + common + " line=" + DumpPoint(dimension->start) + DumpPoint(dimension->end) +
                   " kind=" + std::to_string(dimension->kind) + " text=" + Wide(dimension->text) + " text-at=(" +
                   DumpNumber(dimension->textX) + "," + DumpNumber(dimension->textY) + ") sizes=" +
                   DumpNumber(dimension->extensionLineOffset) + "," + DumpNumber(dimension->dimensionLineExtension) + "," +
                   DumpNumber(dimension->textHeight) + " points=" + PointList(dimension->definitionPoints) + "\n";
        if (const auto* line = dynamic_cast<const CACLine*>(&element))
            return "LINE" + common + " " + DumpPoint(line->start) + DumpPoint(line->end) + "\n";
        if (const auto* arc = dynamic_cast<const CACArc*>(&element))
            return "ARC" + common + " centre=(" + DumpNumber(arc->centerX) + "," + DumpNumber(arc->centerY) + ") r=" +
                   DumpNumber(arc->radius) + " angles=" + DumpNumber(arc->startAngle) + "," + DumpNumber(arc->endAngle) + "\n";
        if (const auto* circle = dynamic_cast<const CACCircle*>(&element))
            return "CIRCLE" + common + " centre=(" + DumpNumber(circle->centerX) + "," + DumpNumber(circle->centerY) +
                   ") r=" + DumpNumber(circle->radius) + "\n";
        // The stored segment and arc counts stand on the first line and the real segments on the
        // loop lines below, so the two can be compared.
        if (const auto* path = dynamic_cast<const CACPath*>(&element))
            return "PATH" + common + " kind=" + std::to_string(path->endMarks) + " counts=" +
                   std::to_string(path->segmentCount) + "," + std::to_string(path->arcCount) + "\n" +
                   Loops(path->subpaths, indent);
        if (const auto* spline = dynamic_cast<const CACSpline*>(&element)) {
            std::string knots;
            for (const double knot : spline->knots)
                knots += (knots.empty() ? "" : ",") + DumpNumber(knot);
            return "SPLINE" + common + " points=" + PointList(spline->points) + " knots=[" + knots + "]\n";
        }
        // A multileader is also a CACText, so this test has to come before the one for texts;
        // otherwise it would be written as TEXT and lose its leader points.
        if (const auto* leader = dynamic_cast<const CACMultiLeader*>(&element))
            return "MULTILEADER" + common + TextFields(*leader) + " leader=" + PointList(leader->leaderPoints) + "\n";
        if (const auto* text = dynamic_cast<const CACText*>(&element))
            return "TEXT" + common + TextFields(*text) + "\n";
        // Without a boundary the hatch ends after its own line.
        if (const auto* hatch = dynamic_cast<const CACHatch*>(&element))
            return "HATCH" + common + HatchFields(*hatch) + "\n" +
                   (hatch->boundary ? Loops(hatch->boundary->subpaths, indent) : "");
        // An element of another class still gets a line, so its number and its place in the order
        // are not lost.
        return "ELEMENT" + common + "\n";
    }

    // Keyed by address: two elements with equal fields get two numbers, and only the same object
    // is written as "again".
    std::map<const CACDocumentElement*, size_t> m_elements;
    std::map<std::string, size_t> m_blocks;
    std::string m_text;
};

} // namespace

std::string DumpDocument(const CACDocument& document)
{
    return Dumper().Run(document);
}

} // namespace korvex::test
