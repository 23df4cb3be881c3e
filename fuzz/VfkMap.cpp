// Fuzz target: a land-register exchange file parsed into a map and written as
// SVG. The parse must not fail on a readable file, the written map must be
// well-formed XML with the nine layer groups and nothing but the elements the
// writer makes, and the drawing-dialect reader must read the written file back
// as the map held it: groups, symbols and placements, polygons and texts, with
// finite numbers only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Drawing/VfkMapData.h"
#include "Drawing/VfkParser.h"
#include "Drawing/VfkSvgWriter.h"
#include "Files/NativePath.h"
#include "Formats/KXTinyXml.h"
#include "Platform/FileReplace.h"
#include "support/FuzzDataRoot.h"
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

void CheckReadBack(const VfkMapData& map)
{
    const std::string path = (FuzzDataRoot() / "map.svg").string();
    if (!VfkSvgWriter::Write(map, WidePath(path), 1000, false, 12.5, -3.25))
        __builtin_trap();
    const std::vector<std::string> faults = korvex::test::VfkReadBack(WidePath(path)).Faults(map, 1000, 12.5, -3.25);
    for (const std::string& fault : faults)
        std::fprintf(stderr, "read back: %s\n", fault.c_str());
    if (!faults.empty())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = (FuzzDataRoot() / "map.vfk").string();
    int error = 0;
    if (!Platform::WriteWholeFile(path, std::string(reinterpret_cast<const char*>(data), size), {}, error))
        return 0;
    VfkMapData map;
    const bool parsed = VfkParser::Parse(WidePath(path), map, nullptr);
    if (parsed != (size > 0))
        __builtin_trap();
    if (!parsed)
        return 0;
    const std::string svg = VfkSvgWriter::Render(map, 1000, false, 0, 0);
    TiXmlDocument document;
    if (!KXTinyXml::ParseText(document, svg, TIXML_ENCODING_UNKNOWN))
        __builtin_trap();
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "svg")
        __builtin_trap();
    int groups = 0;
    for (const TiXmlElement* group = root->FirstChildElement(); group != nullptr; group = group->NextSiblingElement())
        ++groups;
    if (groups != 9)
        __builtin_trap();
    CheckElements(*root);
    CheckReadBack(map);
    return 0;
}
