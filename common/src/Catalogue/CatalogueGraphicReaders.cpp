/*
 * Turns the "Fill", "Material" and "Profile" elements of a catalogue into their records. Most of
 * the work is done by rule tables that pair a child's name with a function storing its value in
 * one field; the shared helpers of CatalogueXml apply a table to an element's children, and a rule
 * may itself apply another table to a nested element. The three functions at the end read the
 * attributes first and then the children. Fills and profiles loop over their children by hand,
 * because one name is known only by its hash and a vector image needs the progress listener.
 */
#include "Catalogue/CatalogueGraphicReaders.h"

#include "Catalogue/CatalogueXml.h"
#include "Catalogue/SymbolFillArc.h"
#include "Catalogue/SymbolFillLine.h"
#include "Drawing/CDocumentXMLParser.h"

using namespace CatalogueXml;

namespace CatalogueGraphicReaders {

namespace {

// "LinePartLen" appends, so repeated elements build a list in document order; for the other names
// a repeated element overwrites the value. A missing child leaves the field at the record's
// default.
const ChildRule<FillLineStruct> kFillLineRules[] = {
    {"Frequency", [](const TiXmlElement& c, FillLineStruct& l) { l.frequency = Real(c); }},
    {"Angle", [](const TiXmlElement& c, FillLineStruct& l) { l.angle = Real(c); }},
    {"OffsetLine", [](const TiXmlElement& c, FillLineStruct& l) { l.offsetLine = Real(c); }},
    {"Offset", [](const TiXmlElement& c, FillLineStruct& l) { l.offset = Point(c); }},
    {"LinePartLen", [](const TiXmlElement& c, FillLineStruct& l) { l.partLengths.push_back(Real(c)); }},
};

const ChildRule<SymbolFillLine> kSymbolLineRules[] = {
    {"BeginCoord", [](const TiXmlElement& c, SymbolFillLine& l) { l.begin = Point(c); }},
    {"EndCoord", [](const TiXmlElement& c, SymbolFillLine& l) { l.end = Point(c); }},
};

// An arc is described by its begin point, its origin and an angle; no end point is read.
const ChildRule<SymbolFillArc> kSymbolArcRules[] = {
    {"BeginCoord", [](const TiXmlElement& c, SymbolFillArc& a) { a.begin = Point(c); }},
    {"OrigoCoord", [](const TiXmlElement& c, SymbolFillArc& a) { a.origin = Point(c); }},
    {"Angle", [](const TiXmlElement& c, SymbolFillArc& a) { a.angle = Real(c); }},
};

// The type of the rule table decides which class is created, so the caller picks line or arc just
// by passing the table. The result is handed on as a pointer to the common base, which lets both
// kinds share one list.
template <typename Item, size_t N>
std::unique_ptr<SymbolFillItem> ReadSymbolItem(const TiXmlElement& element, const ChildRule<Item> (&rules)[N])
{
    auto item = std::make_unique<Item>();
    ApplyChildRules(rules, element, *item);
    return item;
}

void ReadVectorFillData(const TiXmlElement& element, FillStruct& fill)
{
    // Set even when no line follows. If a fill holds both vector and symbol data, the later
    // element decides the kind, while the items already read from the other stay in their list.
    fill.kind = FillStruct::kVectorFill;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        if (child->ValueStr() == "OffsetedFillLine") {
            // A fresh record for each line, so that part lengths do not pile up from one line to
            // the next. Children with other names are skipped.
            FillLineStruct line;
            ApplyChildRules(kFillLineRules, *child, line);
            fill.vectorLines.push_back(std::move(line));
        }
}

void ReadSymbolFillData(const TiXmlElement& element, FillStruct& fill)
{
    fill.kind = FillStruct::kSymbolFill;
    // Lines and arcs go into one list in the order of the document, not sorted by class.
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        if (child->ValueStr() == "SFLine")
            fill.symbolItems.push_back(ReadSymbolItem(*child, kSymbolLineRules));
        else if (child->ValueStr() == "SFArc")
            fill.symbolItems.push_back(ReadSymbolItem(*child, kSymbolArcRules));
}

// The last two entries name functions instead of lambdas; they have the same signature and fill
// the record from a whole subtree. "Angle" here is the fill's own, apart from the "Angle" of a
// fill line or an arc, which has its own table.
const ChildRule<FillStruct> kFillRules[] = {
    {"Index", [](const TiXmlElement& c, FillStruct& f) { f.index = Short(c); }},
    {"Flags",
        [](const TiXmlElement& c, FillStruct& f) {
            static const WordBit kWords[] = {{"ScaledFill", FillStruct::kScaledFill},
                {"SectionFill", FillStruct::kSectionFill}, {"DrawingFill", FillStruct::kDrawingFill},
                {"SurfaceFill", FillStruct::kSurfaceFill}};
            // The bits are narrowed to 16, the width to which the flags are cast.
            f.flags = static_cast<int16_t>(BitsOfWords(Text(c), kWords));
        }},
    {"C1", [](const TiXmlElement& c, FillStruct& f) { f.c1 = Point(c); }},
    {"C2", [](const TiXmlElement& c, FillStruct& f) { f.c2 = Point(c); }},
    {"XSpace", [](const TiXmlElement& c, FillStruct& f) { f.xSpacing = Real(c); }},
    {"YSpace", [](const TiXmlElement& c, FillStruct& f) { f.ySpacing = Real(c); }},
    {"Angle", [](const TiXmlElement& c, FillStruct& f) { f.angle = Real(c); }},
    {"Percent", [](const TiXmlElement& c, FillStruct& f) { f.percent = Real(c); }},
    {"TextureRotAng", [](const TiXmlElement& c, FillStruct& f) { f.textureRotation = Real(c); }},
    {"TextureXSize", [](const TiXmlElement& c, FillStruct& f) { f.textureXSize = Real(c); }},
    {"TextureYSize", [](const TiXmlElement& c, FillStruct& f) { f.textureYSize = Real(c); }},
    {"TextureStatus", [](const TiXmlElement& c, FillStruct& f) { f.textureStatus = Short(c); }},
    {"Pattern", [](const TiXmlElement& c, FillStruct& f) { f.bitPattern = Text(c); }},
    {"VectorFillData", ReadVectorFillData},
    {"SymbolFillData", ReadSymbolFillData},
};

// The name after the last "_" ("Hatch_Brick" is "Brick").
std::string FillName(const std::string& name)
{
    // Only the last underscore counts: "A_B_C" gives "C", a name without one stays whole, and a
    // name ending in "_" becomes empty.
    const size_t underscore = name.rfind('_');
    return underscore == std::string::npos ? name : name.substr(underscore + 1);
}

// A colour whose children "Red", "Green" and "Blue" run from 0 to 65535.
ColorRGB SurfaceColor(const TiXmlElement& element)
{
    // Dividing by 65535 maps the range to 0 to 1: 65535 gives 1.0 and 13107 gives 0.2. A missing
    // channel keeps the default of ColorRGB.
    static const ChildRule<ColorRGB> kRules[] = {
        {"Red", [](const TiXmlElement& c, ColorRGB& rgb) { rgb.red = Real(c) / 65535.0; }},
        {"Green", [](const TiXmlElement& c, ColorRGB& rgb) { rgb.green = Real(c) / 65535.0; }},
        {"Blue", [](const TiXmlElement& c, ColorRGB& rgb) { rgb.blue = Real(c) / 65535.0; }},
    };
    ColorRGB color;
    ApplyChildRules(kRules, element, color);
    return color;
}

using ImageAttributes = MaterialStruct::ImageAttributes;

// The three colours are assigned as a whole. A repeated colour element that has only "Red"
// therefore resets green and blue to their defaults instead of keeping the earlier ones.
const ChildRule<ImageAttributes> kImageRules[] = {
    {"Type", [](const TiXmlElement& c, ImageAttributes& a) { a.type = Short(c); }},
    {"AmbientReflection", [](const TiXmlElement& c, ImageAttributes& a) { a.ambientReflection = Short(c); }},
    {"DiffuseReflection", [](const TiXmlElement& c, ImageAttributes& a) { a.diffuseReflection = Short(c); }},
    {"SpecularReflection", [](const TiXmlElement& c, ImageAttributes& a) { a.specularReflection = Short(c); }},
    {"Transparency", [](const TiXmlElement& c, ImageAttributes& a) { a.transparency = Short(c); }},
    {"Shine", [](const TiXmlElement& c, ImageAttributes& a) { a.shine = Short(c); }},
    {"TransparencyAttenuation",
        [](const TiXmlElement& c, ImageAttributes& a) { a.transparencyAttenuation = Short(c); }},
    {"EmissionAttenuation", [](const TiXmlElement& c, ImageAttributes& a) { a.emissionAttenuation = Short(c); }},
    {"SurfaceColor", [](const TiXmlElement& c, ImageAttributes& a) { a.surfaceColor = SurfaceColor(c); }},
    {"SpecularColor", [](const TiXmlElement& c, ImageAttributes& a) { a.specularColor = SurfaceColor(c); }},
    {"EmissionColor", [](const TiXmlElement& c, ImageAttributes& a) { a.emissionColor = SurfaceColor(c); }},
};

// The child "Name" holds the texture location; the material's own name is an attribute, read in
// ReadSurfaceMaterial. "ImageAttributes" is filled in place, so a repeated element changes just
// the fields it names.
const ChildRule<MaterialStruct> kSurfaceMaterialRules[] = {
    {"Index", [](const TiXmlElement& c, MaterialStruct& m) { m.index = static_cast<int16_t>(Short(c)); }},
    {"Name", [](const TiXmlElement& c, MaterialStruct& m) { m.textureLocation = Text(c); }},
    {"FillIndex", [](const TiXmlElement& c, MaterialStruct& m) { m.fillIndex = static_cast<int16_t>(Short(c)); }},
    {"FillColor", [](const TiXmlElement& c, MaterialStruct& m) { m.fillColor = Short(c); }},
    {"TextStatus", [](const TiXmlElement& c, MaterialStruct& m) { m.textureStatus = Short(c); }},
    {"XSize", [](const TiXmlElement& c, MaterialStruct& m) { m.textureXSize = Real(c); }},
    {"YSize", [](const TiXmlElement& c, MaterialStruct& m) { m.textureYSize = Real(c); }},
    {"RotationAngle", [](const TiXmlElement& c, MaterialStruct& m) { m.textureRotation = Real(c); }},
    {"ImageAttributes",
        [](const TiXmlElement& c, MaterialStruct& m) { ApplyChildRules(kImageRules, c, m.imageAttributes); }},
};

// The profile flag of the first word that the text contains; 0 for none.
int32_t ProfileFlag(const std::string& text)
{
    // The order of this table decides, not the order in the text: "Skin_Finish Skin_Core" gives
    // kCore, since that entry is tried before kFinish. Exactly one flag is returned, and a word
    // counts wherever it appears in the text.
    static const WordBit kWords[] = {{"Skin_HatchAngle", ProfileStruct::kHatchAngle},
        {"Skin_Core", ProfileStruct::kCore}, {"Skin_Finish", ProfileStruct::kFinish},
        {"Skin_HatchFit", ProfileStruct::kHatchFit}};
    for (const WordBit& entry : kWords)
        if (text.find(entry.word) != std::string::npos)
            return entry.bit;
    return 0;
}

void ReadVectorImage(TiXmlElement& element, ProfileStruct& profile, MKXProgressListener& listener)
{
    // Created once, so several "VectorImage" children are parsed into the same document. It exists
    // before anything is parsed, so even an empty element gives the profile an image, and
    // CMaterialXMLParser keeps a profile by that test.
    if (profile.image == nullptr)
        profile.image = std::make_shared<CACDocument>(L"VectorImage");
    CACDocument& image = *profile.image;
    // The parser fills the image's own blocks, elements and patterns; the listener gets its
    // progress.
    CDocumentXMLParser().ParseNode(&element, image, image.blocks, image.elements, image.patterns, &listener);
    // Only the first child element gives its attributes, as raw text. With a second image an
    // attribute of the same name is overwritten and the others stay.
    if (const TiXmlElement* first = element.FirstChildElement())
        for (const TiXmlAttribute* attribute = first->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next())
            profile.imageAttributes[attribute->NameTStr()] = attribute->ValueStr();
}

// A chain of tests instead of a rule table, because the vector image needs the listener and an
// element that is not const. Children with other names are ignored.
void ReadProfileChild(TiXmlElement& child, ProfileStruct& profile, MKXProgressListener& listener)
{
    const std::string& name = child.ValueStr();
    if (name == "Index")
        profile.index = Short(child);
    else if (name == "Flags")
        profile.flags = ProfileFlag(Text(child));
    else if (name == "ProfileType") {
        // The number is a set of bits, taken apart into three flags: 5 is binary 101 and sets
        // typeBit0 and typeBit2 but not typeBit1. Higher bits are ignored.
        const int32_t type = Integer(child);
        profile.typeBit0 = (type & 1) != 0;
        profile.typeBit2 = (type & 4) != 0;
        profile.typeBit1 = (type & 2) != 0;
    } else if (name == "VectorImage")
        ReadVectorImage(child, profile, listener);
}

} // namespace

std::unique_ptr<FillStruct> ReadFill(const TiXmlElement& element)
{
    // Held by pointer, so the address of a fill stays the same while the list that receives it
    // grows.
    auto fill = std::make_unique<FillStruct>();
    // Without a "Name" attribute the default "Fill" passes through FillName unchanged, having no
    // underscore.
    fill->name = FillName(AttributeIgnoringCase(element, "Name", "Fill"));
    fill->category = AttributeIgnoringCase(element, "Category", "");
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        if (!ApplyChildRule(kFillRules, *child, *fill) && HasNameHash(*child, kTextureNameHash) && HasText(*child))
            fill->textureName = Text(*child);
    return fill;
}

MaterialStruct ReadSurfaceMaterial(const TiXmlElement& element)
{
    MaterialStruct material;
    // The name is kept whole here; only fills are cut at the underscore.
    material.name = AttributeIgnoringCase(element, "Name", "Fill");
    material.category = AttributeIgnoringCase(element, "Category", "");
    ApplyChildRules(kSurfaceMaterialRules, element, material);
    return material;
}

// A profile is returned in any case. Its image stays null when there is no "VectorImage" child,
// and the caller has to test for that.
ProfileStruct ReadProfile(TiXmlElement& element, MKXProgressListener& listener)
{
    ProfileStruct profile;
    profile.name = AttributeIgnoringCase(element, "Name", "Profile");
    for (TiXmlElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        ReadProfileChild(*child, profile, listener);
    return profile;
}

} // namespace CatalogueGraphicReaders
