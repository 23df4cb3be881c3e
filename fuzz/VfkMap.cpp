// Fuzz target: a land-register exchange file parsed into a map and written as
// SVG. The parse must not fail on a readable file, and the written map must be
// well-formed XML with the nine layer groups and nothing but the elements the
// writer makes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "Drawing/VfkMapData.h"
#include "Drawing/VfkParser.h"
#include "Drawing/VfkSvgWriter.h"
#include "Files/NativePath.h"
#include "Formats/KXTinyXml.h"
#include "Platform/FileReplace.h"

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
    static const std::string path = "/tmp/korvex-fuzz-vfk-" + std::to_string(getpid()) + ".vfk";
    int error = 0;
    if (!Platform::WriteWholeFile(path, std::string(reinterpret_cast<const char*>(data), size), {}, error))
        return 0;
    VfkMapData map;
    const bool parsed = VfkParser::Parse(WidePath(path), map, nullptr);
    unlink(path.c_str());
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
    return 0;
}
