// Fuzz target: a land-register exchange file parsed into a map and written as
// SVG (the text VfkSvgWriter::Write writes). The parse must succeed exactly for a
// readable file that is not empty, the written map must be well-formed XML with the nine layer
// groups and nothing but the elements the writer makes, and the drawing-dialect reader must read the written file back
// as the map held it: groups, symbols and placements, polygons and texts, with
// finite numbers only (while fuzzing, both checks for a sample of the inputs: see
// below).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Drawing/VfkMapData.h"
#include "Drawing/VfkParser.h"
#include "Drawing/VfkSvgWriter.h"
#include "Files/NativePath.h"
#include "Formats/KXTinyXml.h"
#include "support/FuzzDataRoot.h"
#include "support/FuzzFile.h"
#include "support/FuzzSample.h"
#include "support/VfkReadBack.h"

namespace {

void CheckElements(const TiXmlElement& parent)
{
    static const std::set<std::string> known = {"g", "symbol", "line", "circle", "path", "use", "text"};
    for (const TiXmlElement* child = parent.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (known.count(child->ValueStr()) == 0)
            __builtin_trap();
        CheckElements(*child);
    }
}

// The written map: an svg element holding the nine layer groups and nothing but
// the elements the writer makes.
void CheckStructure(const TiXmlDocument* xml)
{
    const TiXmlElement* root = xml != nullptr ? xml->RootElement() : nullptr;
    if (root == nullptr || root->ValueStr() != "svg")
        __builtin_trap();
    int groups = 0;
    for (const TiXmlElement* group = root->FirstChildElement(); group != nullptr; group = group->NextSiblingElement())
        ++groups;
    if (groups != 9)
        __builtin_trap();
    CheckElements(*root);
}

// The file read back by the drawing-dialect reader, compared with the map.
void CheckReadBack(const VfkMapData& map, const std::string& svgText)
{
    static const std::filesystem::path svg = FuzzDataRoot() / "map.svg";
    WriteFuzzFile(svg, svgText);
    const korvex::test::VfkReadBack readBack(WidePath(svg));
    CheckStructure(readBack.Xml());
    const std::vector<std::string> faults = readBack.Faults(map, 1000, 12.5, -3.25);
    for (const std::string& fault : faults)
        std::fprintf(stderr, "read back: %s\n", fault.c_str());
    if (!faults.empty())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A plain write: the parser takes a path, and the file need not reach the disk.
    static const std::filesystem::path vfk = FuzzDataRoot() / "map.vfk";
    WriteFuzzFile(vfk, std::string_view(reinterpret_cast<const char*>(data), size));
    VfkMapData map;
    const bool parsed = VfkParser::Parse(WidePath(vfk), map, nullptr);
    if (parsed != (size > 0))
        __builtin_trap();
    if (!parsed)
        return 0;
    const std::string svg = VfkSvgWriter::Render(map, 1000, false, 12.5, -3.25);
    // Reading the written map is most of an input's time (the symbol definitions
    // alone are a few kilobytes of XML in every file, and the drawing-dialect
    // reader's full read costs five times a plain XML parse): while fuzzing, one
    // input in eight is read, half of those by the drawing-dialect reader with the
    // full comparison, the others by a plain XML parse for the structure check.
    if (FuzzSampled(data, size, 16)) {
        CheckReadBack(map, svg);
        return 0;
    }
    if (!FuzzSampled(data, size, 8))
        return 0;
    TiXmlDocument document;
    if (!KXTinyXml::ParseText(document, svg, TIXML_ENCODING_UNKNOWN))
        __builtin_trap();
    CheckStructure(&document);
    return 0;
}
