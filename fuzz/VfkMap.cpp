// Fuzz target: a land-register exchange file parsed into a map and written as
// SVG (the text VfkSvgWriter::Write writes, put into a file by a plain write and
// loaded once). The parse must not fail on a readable file, the written map must be
// well-formed XML with the nine layer groups and nothing but the elements the
// writer makes, and the drawing-dialect reader must read the written file back
// as the map held it: groups, symbols and placements, polygons and texts, with
// finite numbers only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Drawing/VfkMapData.h"
#include "Drawing/VfkParser.h"
#include "Drawing/VfkSvgWriter.h"
#include "Files/NativePath.h"
#include "Formats/KXTinyXml.h"
#include "support/FuzzDataRoot.h"
#include "support/FuzzFile.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Plain writes: the parser and the reader take paths, and the files need not
    // reach the disk.
    static const std::filesystem::path vfk = FuzzDataRoot() / "map.vfk";
    static const std::filesystem::path svg = FuzzDataRoot() / "map.svg";
    WriteFuzzFile(vfk, std::string(reinterpret_cast<const char*>(data), size));
    VfkMapData map;
    const bool parsed = VfkParser::Parse(WidePath(vfk), map, nullptr);
    if (parsed != (size > 0))
        __builtin_trap();
    if (!parsed)
        return 0;
    WriteFuzzFile(svg, VfkSvgWriter::Render(map, 1000, false, 12.5, -3.25));
    // One load of the written file: its XML for the elements, its drawing for the
    // read-back.
    const korvex::test::VfkReadBack readBack(WidePath(svg));
    const TiXmlElement* root = readBack.Xml() != nullptr ? readBack.Xml()->RootElement() : nullptr;
    if (root == nullptr || root->ValueStr() != "svg")
        __builtin_trap();
    int groups = 0;
    for (const TiXmlElement* group = root->FirstChildElement(); group != nullptr; group = group->NextSiblingElement())
        ++groups;
    if (groups != 9)
        __builtin_trap();
    CheckElements(*root);
    const std::vector<std::string> faults = readBack.Faults(map, 1000, 12.5, -3.25);
    for (const std::string& fault : faults)
        std::fprintf(stderr, "read back: %s\n", fault.c_str());
    if (!faults.empty())
        __builtin_trap();
    return 0;
}
