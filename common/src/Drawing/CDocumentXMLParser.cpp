/*
 * Reads an XML drawing into CACDocument objects, one for each "svg" node found, and can also cut
 * nodes or single subpaths out of the XML tree and write the result to a file. ParseTag picks a
 * reader by tag name; each reader creates its element, fills the common attributes and then its
 * own, and recurses into the child elements. A Target travels with that recursion and says which
 * lists receive the results, which pattern is open and how far progress has come. The removal half
 * numbers subpaths with the same path reader as the parsing half, so that indices taken from a
 * parsed path fit the text.
 */
#include "Drawing/CDocumentXMLParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_set>

#include "Addon/MKXProgressListener.h"
#include "Config/KXLogger.h"
#include "Drawing/CACBlock.h"
#include "Drawing/CACCircle.h"
#include "Drawing/CACGroup.h"
#include "Drawing/CACGroupEnd.h"
#include "Drawing/CACImage.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACPolyline.h"
#include "Drawing/CACText.h"
#include "Drawing/CACUse.h"
#include "Drawing/DialectValues.h"
#include "Drawing/PicturePath.h"
#include "Drawing/RemovalList.h"
#include "Files/NativePath.h"
#include "Formats/KXTinyXml.h"
#include "Library/utils.h"
#include "Platform/FileReads.h"
#include "Platform/FileReplace.h"

// How many elements pass between two progress reports.
constexpr long long kReportEvery = 300;

// Where the elements being read go, and the progress count they add to.
struct CDocumentXMLParser::Target {
    Target(CACDocument& document, std::map<std::string, CACBlock*>& blocks, std::vector<CACDocumentElement*>& elements,
        std::vector<std::unique_ptr<TACPattern>>& patterns)
        : document(document), blocks(blocks), elements(elements), patterns(patterns)
    {
    }

    // The four references point at containers of the caller, so a Target must not outlive them.
    // ParseSymbol relies on this to send a symbol's contents into the block's own lists.
    CACDocument& document;
    std::map<std::string, CACBlock*>& blocks;
    std::vector<CACDocumentElement*>& elements;
    std::vector<std::unique_ptr<TACPattern>>& patterns;
    // The innermost pattern being read, or null outside patterns. It is borrowed: the patterns
    // list owns the object.
    TACPattern* pattern = nullptr;
    // Empty when no picture folder is searched.
    std::wstring drawingPath;
    // May be null, in which case elements are counted but nothing is reported.
    MKXProgressListener* listener = nullptr;
    double counter = 0.0;
    double total = 0.0;

    // Counts first and tests afterwards, so the reports come at 300, 600 and so on, never at zero.
    // The count is a double and needs the cast because the remainder operator takes integers only.
    void Count()
    {
        counter += 1.0;
        if (listener != nullptr && static_cast<long long>(counter) % kReportEvery == 0)
            listener->SetProgressValue(counter, total, 0.0);
    }
};

namespace {

// A colour name in lower case and its value packed as 0xRRGGBB. RGBFromColorName lowers its input
// before comparing, so an entry with a capital letter would never match.
struct NamedColor {
    const char* name;
    int32_t value;
};

// The CSS values of the colour names that the dialect knows.
constexpr std::array<NamedColor, 31> kNamedColors{{
    {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000}, {"lime", 0x00FF00}, {"blue", 0x0000FF},
    {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF}, {"aqua", 0x00FFFF}, {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF},
    {"silver", 0xC0C0C0}, {"gray", 0x808080}, {"grey", 0x808080}, {"maroon", 0x800000}, {"olive", 0x808000},
    {"green", 0x008000}, {"purple", 0x800080}, {"teal", 0x008080}, {"navy", 0x000080}, {"orange", 0xFFA500},
    {"pink", 0xFFC0CB}, {"brown", 0xA52A2A}, {"violet", 0xEE82EE}, {"gold", 0xFFD700}, {"coral", 0xFF7F50},
    {"plum", 0xDDA0DD}, {"indigo", 0x4B0082}, {"beige", 0xF5F5DC}, {"salmon", 0xFA8072}, {"chocolate", 0xD2691E},
    {"orchid", 0xDA70D6},
}};

ColorStruct FromPacked(int32_t value)
{
    return ColorStruct{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

// Expects exactly "#" and six more characters; the caller checks the length, since the loop reads
// positions 1 to 6 without a test. On failure the value holds the digits read so far and must not
// be used.
bool ParseHexColor(const std::string& text, int32_t& value)
{
    value = 0;
    for (size_t index = 1; index < 7; ++index) {
        const int digit = CUtils::ValFromSingleHexNumber(static_cast<unsigned char>(text[index]));
        if (digit < 0 || !std::isxdigit(static_cast<unsigned char>(text[index])))
            return false;
        value = value * 16 + digit;
    }
    return true;
}

// The attribute's value, found without regard to case; empty when missing.
std::string Value(TiXmlElement& element, const char* name)
{
    const TiXmlAttribute* attribute = CXMLParser::GetNamedAttribute(&element, name, true);
    return attribute != nullptr ? attribute->ValueStr() : std::string();
}

// Reads a number attribute into the member; an empty or missing value leaves it.
void ReadNumber(TiXmlElement& element, const char* name, double& member)
{
    const std::string value = Value(element, name);
    if (!value.empty())
        member = DialectValues::ToNumber(value);
}

// Creates the attributes on first use, so an element that sets none of them keeps a null pointer
// here. Callers therefore ask for the reference only once they have something to store.
TACDrawAttributes& DrawAttributes(CACDocumentElement& result)
{
    if (!result.drawAttributes)
        result.drawAttributes = std::make_unique<TACDrawAttributes>();
    return *result.drawAttributes;
}

int16_t ToInt16(const std::string& value)
{
    return static_cast<int16_t>(CUtils::ToLongLong(value.c_str(), 10, 0));
}

// Fill and stroke write the same colour member, so whichever is applied last decides it. "none"
// changes nothing: it does not clear a colour that was set before.
void ApplyFill(const std::string& value, CACDocumentElement& result)
{
    if (value == "none")
        return;
    result.fill = value;
    DrawAttributes(result).color = CDocumentXMLParser::ColorValue(CDocumentXMLParser::RGBFromColorName(value));
}

void ApplyStroke(const std::string& value, CACDocumentElement& result)
{
    if (value != "none")
        DrawAttributes(result).color = CDocumentXMLParser::ColorValue(CDocumentXMLParser::RGBFromColorName(value));
}

void ApplyStrokeWidth(const std::string& value, CACDocumentElement& result)
{
    if (!value.empty())
        DrawAttributes(result).lineWidth = DialectValues::ToNumber(value);
}

// Stroke is applied after fill, so within one style the stroke colour wins when both are given. A
// parameter that is missing comes back empty and leaves the element unchanged.
void ApplyStyle(const std::string& style, CACDocumentElement& result)
{
    const std::string fill = CDocumentXMLParser::GetStyleParam(style, "fill");
    if (!fill.empty())
        ApplyFill(fill, result);
    const std::string stroke = CDocumentXMLParser::GetStyleParam(style, "stroke");
    if (!stroke.empty())
        ApplyStroke(stroke, result);
    ApplyStrokeWidth(CDocumentXMLParser::GetStyleParam(style, "stroke-width"), result);
}

void ApplyTransform(const std::string& list, CACDocumentElement& result)
{
    // Works on a copy that starts from the transformation the element already has, so the list is
    // composed onto it. When the list cannot be read, the copy is dropped and the element keeps
    // what it had.
    TACTransformation composed;
    if (const TACTransformation* own = result.GetTranformation())
        composed = *own;
    if (DialectValues::ComposeTransformList(list, composed))
        result.SetTranformation(new TACTransformation(composed));
}

// The keypad anchor code of a text: rows top, middle, bottom; columns left,
// centre, right.
int32_t TextAnchor(const std::string& textAnchor, const std::string& baseline)
{
    // The codes follow a numeric keypad: 7, 4 and 1 are the left column, and adding 1 or 2 moves
    // to the centre or right. A "middle" anchor with a "middle" baseline gives 4 + 1 = 5; unknown
    // or missing values fall back to 7, bottom left.
    int32_t row = 7;
    if (baseline == "middle" || baseline == "center")
        row = 4;
    else if (baseline == "hanging" || baseline == "top")
        row = 1;
    if (textAnchor == "middle")
        return row + 1;
    if (textAnchor == "end")
        return row + 2;
    return row;
}

int32_t PackRGB(const std::string& text)
{
    const StructRGB rgb = CUtils::ToRGB(text.c_str());
    // Without the clamp a component above 255 would spill into the bits of its neighbour, and a
    // negative one would set all the higher bits. A red of 300 is stored as 255.
    const auto component = [](int value) { return std::clamp(value, 0, 255); };
    return (component(rgb.red) << 16) | (component(rgb.green) << 8) | component(rgb.blue);
}

// Counts elements at all depths but not the given one. ParseDocuments sums this over the roots to
// get the progress total before the reading starts.
int CountDescendants(const TiXmlElement& element)
{
    int count = 0;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        count += 1 + CountDescendants(*child);
    return count;
}

// A companion that cannot be read gives an empty text instead of an error, so callers handle it
// like a file without enough fields.
std::string ReadCompanion(const std::wstring& path)
{
    std::string bytes;
    if (!Platform::ReadWholeDocument(NativePath(path), bytes))
        return {};
    return bytes;
}

} // namespace

CDocumentXMLParser::CDocumentXMLParser() = default;

// The result of Parse is not passed on; after a failed load the parser simply holds no documents.
CDocumentXMLParser::CDocumentXMLParser(const std::wstring& path, MKXProgressListener* listener)
{
    Parse(path, listener);
}

// The parser owns its documents, so pointers to them end with it. This body runs before the base
// class is destroyed, while the base members still exist.
CDocumentXMLParser::~CDocumentXMLParser()
{
    for (CACDocument* document : m_documents)
        delete document;
    m_documents.clear();
    m_filePath.clear();
}

TiXmlDocument* CDocumentXMLParser::Parse(const std::wstring& path, MKXProgressListener* listener)
{
    TiXmlDocument* loaded = CXMLParser::Parse(path);
    if (loaded == nullptr)
        return nullptr;
    // Must be set before ParseDocuments, which hands the path to each document and uses it to
    // resolve pictures. A failed load returns earlier and leaves the previous path in place.
    m_filePath = path;
    ParseDocuments(listener);
    return loaded;
}

// Goes over the roots twice: first to count the elements of all of them, then to read them. This
// lets the progress run once from start to end instead of restarting with each root.
void CDocumentXMLParser::ParseDocuments(MKXProgressListener* listener)
{
    std::vector<TiXmlNode*> roots;
    FindNodesByTagName(m_document, "svg", roots);
    double total = 0.0;
    for (TiXmlNode* root : roots)
        total += CountDescendants(*root->ToElement());
    double counter = 0.0;
    for (TiXmlNode* node : roots) {
        auto document = std::make_unique<CACDocument>(m_filePath);
        // Only a borrowed pointer for the time of the reading; it is set back to null after the
        // last root.
        m_currentDocument = document.get();
        TiXmlElement& root = *node->ToElement();
        ParseXYOffset(&root, document->originX, document->originY);
        // The document keeps the origin with its signs reversed: 10 and 20 in the attribute are
        // stored as -10 and -20.
        document->originX = -document->originX;
        document->originY = -document->originY;
        ReadNumber(root, "units", document->unitsScale);
        document->xmlDocument = m_document;
        Target target(*document, document->blocks, document->elements, document->patterns);
        target.drawingPath = m_filePath;
        target.listener = listener;
        target.counter = counter;
        target.total = total;
        ParseChildren(root, target);
        // Carries the count into the next root's Target, which would otherwise begin again at
        // zero.
        counter = target.counter;
        // The unique_ptr owns the document while it is being filled; from here on m_documents
        // does, and the destructor deletes it.
        m_documents.push_back(document.release());
    }
    m_currentDocument = nullptr;
}

// Reads one element with its contents into the caller's containers. No drawing path is set, so no
// picture folder is searched, and the total stays 0, so a listener receives counts without a known
// end.
void CDocumentXMLParser::ParseNode(TiXmlElement* element, CACDocument& document,
    std::map<std::string, CACBlock*>& blocks, std::vector<CACDocumentElement*>& elements,
    std::vector<std::unique_ptr<TACPattern>>& patterns, MKXProgressListener* listener)
{
    if (element == nullptr)
        return;
    Target target(document, blocks, elements, patterns);
    target.listener = listener;
    ParseTag(*element, target);
}

// Visits the children in document order and depth first. The flat element list gets its order from
// this.
void CDocumentXMLParser::ParseChildren(TiXmlElement& element, Target& target)
{
    for (TiXmlElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        ParseTag(*child, target);
}

// Tag names are compared exactly, in lower case, unlike the attributes fetched through Value,
// which ignore case.
void CDocumentXMLParser::ParseTag(TiXmlElement& element, Target& target)
{
    const std::string& tag = element.ValueStr();
    if (tag == "symbol") {
        ParseSymbol(element, target);
        return;
    }
    if (tag == "polyline")
        ParsePolyline(element, target);
    else if (tag == "line")
        ParseLine(element, target);
    else if (tag == "circle")
        ParseCircle(element, target);
    else if (tag == "path")
        ParsePath(element, target);
    else if (tag == "text")
        ParseText(element, target);
    else if (tag == "image")
        ParseImage(element, target);
    else if (tag == "use")
        ParseUse(element, target);
    else if (tag == "g")
        ParseGroup(element, target);
    else if (tag == "pattern")
        ParsePattern(element, target);
    else {
        // An unknown tag adds no element of its own, but it is counted, as the total includes it,
        // and its children are still read into the same target.
        target.Count();
        ParseChildren(element, target);
    }
}

// The element goes into the list before its children, so a parent always precedes what it
// contains. Its attributes have to be complete by then, because nothing returns to them after the
// children are read.
void CDocumentXMLParser::AddElement(CACDocumentElement& result, TiXmlElement& element, Target& target,
    bool markPattern)
{
    if (markPattern && target.pattern != nullptr)
        result.SetPattern(target.pattern);
    result.SetParsedXMLNode(&element);
    target.elements.push_back(&result);
    target.Count();
    ParseChildren(element, target);
}

// Walks the attributes in the order written, which matters because "fill", "stroke" and "style"
// all write one colour: with fill="red" stroke="blue" the result is blue. Names are matched
// exactly here. What is not recognised is kept as text in the attributes map, including geometry
// such as "cx" that a reader parses again; only "d" is left out, and ParsePath fetches it
// directly.
void CDocumentXMLParser::ParseCommonAttributes(TiXmlElement& element, CACDocumentElement& result)
{
    result.SetParsedPosition(element.Row(), element.Column());
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const std::string& name = attribute->NameTStr();
        const std::string& value = attribute->ValueStr();
        if (name == "fill")
            ApplyFill(value, result);
        else if (name == "stroke")
            ApplyStroke(value, result);
        else if (name == "stroke-width")
            ApplyStrokeWidth(value, result);
        else if (name == "style")
            ApplyStyle(value, result);
        else if (name == "ACpen") {
            // An empty value counts as not given, so no attributes object is created for it and no
            // zero is stored.
            if (!value.empty())
                DrawAttributes(result).pen = ToInt16(value);
        } else if (name == "ACline") {
            if (!value.empty())
                DrawAttributes(result).lineType = ToInt16(value);
        } else if (name == "font-size") {
            if (!value.empty())
                DrawAttributes(result).fontSize = DialectValues::ToNumber(value);
        } else if (name == "font-family") {
            if (!value.empty())
                DrawAttributes(result).fontFamily = value;
        } else if (name == "transform")
            ApplyTransform(value, result);
        else if (name != "d")
            result.attributes[name] = value;
    }
}

// The common attributes come first, then the geometry. A missing number leaves the member at the
// value the new circle started with.
void CDocumentXMLParser::ParseCircle(TiXmlElement& element, Target& target)
{
    auto& circle = *new CACCircle(target.document);
    ParseCommonAttributes(element, circle);
    ReadNumber(element, "cx", circle.centerX);
    ReadNumber(element, "cy", circle.centerY);
    ReadNumber(element, "r", circle.radius);
    AddElement(circle, element, target);
}

void CDocumentXMLParser::ParseLine(TiXmlElement& element, Target& target)
{
    auto& line = *new CACLine(target.document);
    ParseCommonAttributes(element, line);
    ReadNumber(element, "x1", line.start.x);
    ReadNumber(element, "y1", line.start.y);
    ReadNumber(element, "x2", line.end.x);
    ReadNumber(element, "y2", line.end.y);
    AddElement(line, element, target);
}

void CDocumentXMLParser::ParsePolyline(TiXmlElement& element, Target& target)
{
    auto& polyline = *new CACPolyline(target.document);
    ParseCommonAttributes(element, polyline);
    polyline.points = DialectValues::ParsePoints(Value(element, "points"));
    AddElement(polyline, element, target);
}

void CDocumentXMLParser::ParsePath(TiXmlElement& element, Target& target)
{
    auto& path = *new CACPath(target.document);
    ParseCommonAttributes(element, path);
    if (DialectValues::ParsePathData(Value(element, "d"), path)) {
        // A path without subpaths is not marked with its pattern.
        AddElement(path, element, target, !path.subpaths.empty());
        return;
    }
    // A path with malformed data does not enter the element list, but it is still counted and its
    // children are read, so one bad path costs neither its contents nor the progress total.
    KX_LOG(true, "Path at row {0}, column {1} dropped: its data is malformed", element.Row(), element.Column());
    target.Count();
    ParseChildren(element, target);
}

void CDocumentXMLParser::ParseText(TiXmlElement& element, Target& target)
{
    auto& text = *new CACText(target.document);
    ParseCommonAttributes(element, text);
    ReadNumber(element, "x", text.x);
    ReadNumber(element, "y", text.y);
    text.anchor = TextAnchor(Value(element, "text-anchor"), Value(element, "alignment-baseline"));
    // The loop runs to the end, so the last direct text child wins: in "A<tspan>B</tspan>C" the
    // text is "C". It goes over nodes, not elements, because text is not an element.
    const TiXmlText* content = nullptr;
    for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
        if (child->ToText() != nullptr)
            content = child->ToText();
    if (content != nullptr)
        text.text = CUtils::StringUTF8ToWstring(content->ValueStr());
    AddElement(text, element, target);
}

void CDocumentXMLParser::ParseImage(TiXmlElement& element, Target& target)
{
    auto& image = *new CACImage(target.document);
    ParseCommonAttributes(element, image);
    ReadNumber(element, "x", image.x);
    ReadNumber(element, "y", image.y);
    ReadNumber(element, "width", image.width);
    ReadNumber(element, "height", image.height);
    const std::wstring name = CUtils::StringUTF8ToWstring(Value(element, "xlink:href"));
    std::string refusal;
    image.path = PicturePath::Resolve(name, target.drawingPath, refusal);
    // A refused picture is logged and the image is still added, with whatever path Resolve
    // returned.
    if (!refusal.empty())
        KX_LOG(true, "Picture \"{0}\" at row {1}, column {2} not used: {3}", Value(element, "xlink:href"),
            element.Row(), element.Column(), refusal);
    AddElement(image, element, target);
}

void CDocumentXMLParser::ParseUse(TiXmlElement& element, Target& target)
{
    auto& use = *new CACUse(target.document);
    ParseCommonAttributes(element, use);
    ReadNumber(element, "x", use.x);
    ReadNumber(element, "y", use.y);
    use.href = Value(element, "xlink:href");
    // "#door" becomes "door", the form in which ParseSymbol files blocks by id. The name is not
    // looked up here, so a symbol may also follow its use in the file.
    if (!use.href.empty() && use.href.front() == '#')
        use.href.erase(0, 1);
    AddElement(use, element, target);
}

// Does not go through AddElement, because a CACGroupEnd has to follow the children: the pair of
// markers keeps the nesting visible in a flat list. The end marker stands for no XML element of
// its own and so is not counted.
void CDocumentXMLParser::ParseGroup(TiXmlElement& element, Target& target)
{
    auto& group = *new CACGroup(target.document);
    ParseCommonAttributes(element, group);
    group.id = Value(element, "id");
    group.groupMode = Value(element, "inkscape:groupmode");
    group.label = Value(element, "inkscape:label");
    group.layer = Value(element, "layer");
    if (GetNamedAttribute(&element, "inkscape:color", true) != nullptr)
        group.groupColor = DialectValues::ToInt32(DialectValues::ToNumber(Value(element, "inkscape:color")));
    // These names are tried after "inkscape:color" and replace its value; if both are present,
    // "ADColor" wins as the last. An attribute that is missing leaves the colour alone.
    for (const char* name : {"ACColor", "ADColor"})
        if (GetNamedAttribute(&element, name, true) != nullptr)
            group.groupColor = PackRGB(Value(element, name));
    target.elements.push_back(&group);
    target.Count();
    ParseChildren(element, target);
    auto& end = *new CACGroupEnd(target.document);
    end.SetParsedXMLNode(&element);
    target.elements.push_back(&end);
}

// The contents go into the block's own element and pattern lists, not into those of the
// surrounding target. The blocks map is shared, so a symbol inside a symbol is filed beside it. An
// open pattern does not carry over into the block, since the inner target starts without one.
void CDocumentXMLParser::ParseSymbol(TiXmlElement& element, Target& target)
{
    auto& block = *new CACBlock(target.document, false);
    ParseCommonAttributes(element, block);
    block.id = Value(element, "id");
    block.description = Value(element, "description");
    Target inner(target.document, target.blocks, block.blockElements, block.blockPatterns);
    inner.drawingPath = target.drawingPath;
    inner.listener = target.listener;
    ParseChildren(element, inner);
    // The contents are complete before the block can be found by its id. When an id repeats,
    // emplace leaves the existing entry, so the first block stays the one found.
    target.blocks.emplace(block.id, &block);
}

// Elements inside the pattern are added to the same list as others and only marked with the
// pattern through target.pattern.
void CDocumentXMLParser::ParsePattern(TiXmlElement& element, Target& target)
{
    auto pattern = std::make_unique<TACPattern>();
    pattern->id = Value(element, "id");
    pattern->patternUnits = Value(element, "patternUnits");
    ReadNumber(element, "width", pattern->width);
    ReadNumber(element, "height", pattern->height);
    // Remembered so that, after a nested pattern, the following siblings are marked with the
    // enclosing one again, or with none at the top level.
    TACPattern* const outer = target.pattern;
    // The raw pointer is taken before the move, which empties the local unique_ptr. The object
    // itself stays where it is on the heap, even when the vector grows.
    target.pattern = pattern.get();
    target.patterns.push_back(std::move(pattern));
    target.Count();
    ParseChildren(element, target);
    target.pattern = outer;
}

// Accepts "#rrggbb" or a name from the table, in any case. Other text, including a malformed hex
// value, gives a default ColorStruct and no error.
ColorStruct CDocumentXMLParser::RGBFromColorName(const std::string& text)
{
    const std::string lower = CUtils::ToLowerCase(text);
    int32_t value = 0;
    if (lower.size() == 7 && lower.front() == '#')
        return ParseHexColor(lower, value) ? FromPacked(value) : ColorStruct{};
    for (const NamedColor& named : kNamedColors)
        if (lower == named.name)
            return FromPacked(named.value);
    return ColorStruct{};
}

// Expects components from 0 to 1 and cuts off the fraction: 1.0, 0.5 and 0.0 become 255, 127 and
// 0, packed as 0xFF7F00. Nothing is clamped here.
int32_t CDocumentXMLParser::ColorValue(const ColorStruct& color)
{
    return (static_cast<int32_t>(color.red * 255) << 16) | (static_cast<int32_t>(color.green * 255) << 8) |
        static_cast<int32_t>(color.blue * 255);
}

// Returns the text between the colon after the name and the next semicolon, or the end of the
// style. In "fill:red;stroke:blue", "fill" has its colon at 4 and the semicolon at 8, so 8 - 4 - 1
// = 3 characters, "red"; "stroke" has no semicolon after it and takes the rest, "blue". Blanks are
// not trimmed.
std::string CDocumentXMLParser::GetStyleParam(const std::string& style, const std::string& name)
{
    const size_t found = style.find(name);
    if (found == std::string::npos)
        return {};
    const size_t colon = style.find(':', found + name.size());
    if (colon == std::string::npos)
        return {};
    const size_t semicolon = style.find(';', colon + 1);
    return style.substr(colon + 1, semicolon == std::string::npos ? std::string::npos : semicolon - colon - 1);
}

// A null element is treated like one without the attribute: the origin is parsed from an empty
// text.
void CDocumentXMLParser::ParseXYOffset(TiXmlElement* element, double& x, double& y)
{
    DialectValues::ParseOrigin(element != nullptr ? Value(*element, "origin") : std::string(), x, y);
}

// Replaces the extension and keeps the dot: "plan.svg" with the word "clip" gives "plan.clip",
// beside the drawing. Needs the path that Parse stored.
std::wstring CDocumentXMLParser::CompanionPath(const std::wstring& word) const
{
    const size_t dot = m_filePath.rfind(L'.');
    return dot == std::wstring::npos ? m_filePath + word : m_filePath.substr(0, dot + 1) + word;
}

// The fields are in the order minX, minY, maxX, maxY, then optionally minZ, maxZ. With fewer than
// four the default box is returned; Z is taken only as a pair, so a fifth field alone is ignored
// and both stay 0.
TACBoundingBox CDocumentXMLParser::ParseClip() const
{
    TACBoundingBox box;
    const std::vector<std::string> parts = DialectValues::SplitFields(ReadCompanion(CompanionPath(L"clip")));
    if (parts.size() < 4)
        return box;
    box.minX = DialectValues::ToNumber(parts[0]);
    box.minY = DialectValues::ToNumber(parts[1]);
    box.maxX = DialectValues::ToNumber(parts[2]);
    box.maxY = DialectValues::ToNumber(parts[3]);
    box.minZ = parts.size() >= 6 ? DialectValues::ToNumber(parts[4]) : 0.0;
    box.maxZ = parts.size() >= 6 ? DialectValues::ToNumber(parts[5]) : 0.0;
    return box;
}

TACTransformation CDocumentXMLParser::ParseTransformation() const
{
    TACTransformation transformation;
    const std::vector<std::string> parts = DialectValues::SplitFields(ReadCompanion(CompanionPath(L"transform")));
    std::vector<double> numbers;
    for (const std::string& part : parts)
        numbers.push_back(DialectValues::ToNumber(part));
    // Two numbers are a plain shift and six a full matrix. Any other count, including none when
    // the companion cannot be read, leaves the default transformation.
    if (numbers.size() == 2) {
        transformation.tx = numbers[0];
        transformation.ty = numbers[1];
    } else if (numbers.size() == 6) {
        transformation = TACTransformation{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
    }
    return transformation;
}

// Only the file is a copy: the nodes are removed from the given tree itself, and they stay removed
// when the writing fails. Pointers to removed nodes, such as those kept by parsed elements, must
// not be followed afterwards.
bool CDocumentXMLParser::SaveCopyWithoutNodes(TiXmlDocument& xmlDocument, const std::vector<TXMLRemoveInfo>& removals,
    const std::wstring& path)
{
    RemoveNodes(xmlDocument, removals);
    int error = 0;
    const std::string text = KXTinyXml::PrintIndented(xmlDocument);
    if (Platform::WriteWholeFile(NativePath(path), text, Platform::WholeFileOptions{}, error))
        return true;
    KX_LOG(true, "The cropped drawing {0} could not be written: {1}", path, std::strerror(error));
    return false;
}

namespace {

// Whether an ancestor of the node is among the nodes that go as a whole.
bool InsideRemoved(const TiXmlNode& node, const std::unordered_set<const TiXmlNode*>& removed)
{
    // Begins at the parent, so a node that is itself to be removed does not count as inside.
    for (const TiXmlNode* parent = node.Parent(); parent != nullptr; parent = parent->Parent())
        if (removed.count(parent) != 0)
            return true;
    return false;
}

// The texts of the subpaths of path data, each from where it starts up to the
// next one's start.
std::vector<std::string> Pieces(const std::string& data, const std::vector<size_t>& starts)
{
    // With "M0,0L5,5M9,9" and the starts 0 and 8 the pieces are "M0,0L5,5" and "M9,9". The last
    // piece runs to the end of the data, and no starts give no pieces.
    std::vector<std::string> pieces;
    for (size_t index = 0; index < starts.size(); ++index) {
        const size_t end = index + 1 < starts.size() ? starts[index + 1] : data.size();
        pieces.push_back(data.substr(starts[index], end - starts[index]));
    }
    return pieces;
}

// Where the subpaths of data that the reader cannot read begin: at every "M" or
// "m" (text before the first move is dropped).
std::vector<size_t> MoveLetters(const std::string& data)
{
    std::vector<size_t> starts;
    for (size_t at = data.find_first_of("Mm"); at != std::string::npos; at = data.find_first_of("Mm", at + 1))
        starts.push_back(at);
    return starts;
}

// The position after the separators (blanks and commas) from `position` on.
size_t SkipSeparators(const std::string& text, size_t position)
{
    const size_t found = text.find_first_not_of(" \t\r\n,", position);
    return found == std::string::npos ? text.size() : found;
}

bool IsDigit(char character)
{
    return character >= '0' && character <= '9';
}

// The position after the number that starts at `position` (sign, digits, point,
// digits, exponent); `position` itself when none starts there.
size_t SkipNumber(const std::string& text, size_t position)
{
    size_t at = position;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const size_t digits = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    if (at < text.size() && text[at] == '.')
        for (++at; at < text.size() && IsDigit(text[at]);)
            ++at;
    // A sign or a point without a digit is no number, so the start is returned, which callers
    // recognise as nothing found. "5." and ".5" both pass.
    if (at == digits || (at == digits + 1 && text[digits] == '.'))
        return position;
    // The exponent is taken only if a digit follows it; otherwise the number ends before the "e",
    // so "2em" stops after the "2".
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && IsDigit(text[exponent])) {
            while (exponent < text.size() && IsDigit(text[exponent]))
                ++exponent;
            at = exponent;
        }
    }
    return at;
}

std::string ShortestText(double value)
{
    // The shortest form that reads back as the same double needs at most 24 characters, so the
    // buffer is large enough. Unlike printf, to_chars ignores the locale and always writes a
    // point, which matters because a comma separates coordinates.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The subpath text with its relative move "m dx dy" written as the absolute move
// to (x, y); the pairs that follow the move, which are relative lines, get an
// explicit "l". Other texts are returned as they are.
std::string WithAbsoluteMove(const std::string& piece, double x, double y)
{
    // An absolute move does not depend on what stood before it, so it can stay. For "m 5 5 10 0 z"
    // with the target 15, 25 the result is "M15,25 l10 0 z".
    if (piece.empty() || piece.front() != 'm')
        return piece;
    size_t at = SkipSeparators(piece, 1);
    for (int coordinate = 0; coordinate < 2; ++coordinate) {
        const size_t end = SkipNumber(piece, at);
        // A move without two readable numbers is left untouched, not half rewritten.
        if (end == at)
            return piece;
        at = SkipSeparators(piece, end);
    }
    std::string absolute = "M" + ShortestText(x) + "," + ShortestText(y) + " ";
    // Pairs straight after an "M" would be read as absolute lines, so the "l" keeps them relative.
    // If a command letter follows instead, none is needed.
    if (at < piece.size() && SkipNumber(piece, at) != at)
        absolute += "l";
    return absolute + piece.substr(at);
}

// The list "0;2" names the first and third subpath, as counting starts at 0.
std::vector<long long> SubpathNumbers(const std::string& list)
{
    std::vector<long long> numbers;
    for (const std::string& part : CUtils::Split(list, ';', true, true))
        numbers.push_back(CUtils::ToLongLong(part.c_str(), 10, -1));
    return numbers;
}

} // namespace

void CDocumentXMLParser::RemoveNodes(TiXmlDocument& xmlDocument, const std::vector<TXMLRemoveInfo>& removals)
{
    RemovalList merged;
    // Null nodes, the document itself and nodes of another document are passed over. What remains
    // lies inside this tree and has a parent, which the removal below relies on.
    for (const TXMLRemoveInfo& removal : removals)
        if (removal.node != nullptr && removal.node != &xmlDocument && removal.node->GetDocument() == &xmlDocument)
            merged.Add(removal.node, removal.subpaths);
    // An empty subpath list means that the whole node goes. Only such nodes are collected here,
    // because losing single subpaths does not affect a node's children.
    std::unordered_set<const TiXmlNode*> removed;
    for (const TXMLRemoveInfo& removal : merged.Items())
        if (removal.subpaths.empty())
            removed.insert(removal.node);
    // Decided while the tree is whole: a node inside one that goes is not reached again.
    std::vector<const TXMLRemoveInfo*> changes;
    for (const TXMLRemoveInfo& removal : merged.Items())
        if (!InsideRemoved(*removal.node, removed))
            changes.push_back(&removal);
    for (const TXMLRemoveInfo* change : changes) {
        // RemoveChild also deletes the node and all below it, which is why changes inside a
        // removed node were filtered out beforehand. A subpath list on a node that is not an
        // element has no effect.
        if (change->subpaths.empty())
            change->node->Parent()->RemoveChild(change->node);
        else if (TiXmlElement* element = change->node->ToElement())
            RemovePathSubpaths(*element, SubpathNumbers(change->subpaths));
    }
}

// Splits the path text into subpaths, drops the listed ones and joins the rest, so the kept text
// stays as written apart from moves that must change. Indices outside the path or given twice do
// no harm, and if all subpaths go, the node remains with an empty "d".
void CDocumentXMLParser::RemovePathSubpaths(TiXmlElement& node, const std::vector<long long>& indices)
{
    TiXmlAttribute* data = GetNamedAttribute(&node, "d", true);
    if (data == nullptr)
        return;
    // The subpaths are numbered as the reader numbered them when it read the path
    // (a first one may begin without a move), and the reader's subpaths tell where
    // each starts, for the relative moves that lose what stood before them.
    CACDocument scratch(L"");
    auto& parsed = *new CACPath(scratch);
    std::vector<size_t> starts;
    const bool read = DialectValues::ParsePathData(data->ValueStr(), parsed, &starts);
    // If the reader rejects the data, the pieces are cut at the move letters instead. There are no
    // computed positions then, so kept pieces are joined unchanged.
    const std::vector<std::string> pieces = Pieces(data->ValueStr(), read ? starts : MoveLetters(data->ValueStr()));
    std::string kept;
    // Only a piece right after a removed one needs a new move, since its relative start was
    // measured from the end of the lost text. In "M0,0l5,5m10,0l1,1" without subpath 0, the second
    // starts at 5 + 10 = 15 and 5 + 0 = 5 and becomes "M15,5 l1,1". A piece after a kept one still
    // starts from the same point as before.
    bool previousRemoved = false;
    for (size_t number = 0; number < pieces.size(); ++number) {
        const bool removed =
            std::find(indices.begin(), indices.end(), static_cast<long long>(number)) != indices.end();
        if (!removed) {
            const TACSubPath* subpath = read ? &parsed.subpaths[number] : nullptr;
            kept += previousRemoved && subpath != nullptr && !subpath->segments.empty()
                ? WithAbsoluteMove(pieces[number], subpath->segments.front().x, subpath->segments.front().y)
                : pieces[number];
        }
        previousRemoved = removed;
    }
    data->SetValue(kept);
}
