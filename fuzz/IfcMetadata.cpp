// The two outside inputs of the IFC metadata extraction, the metadata XML file
// and the IFC file, as one input: the XML up to the first "ISO-10303-21;", the
// IFC from there on (no XML: a missing metadata file). Whatever they hold, the
// extraction ends without crashing and within bounded memory; what it writes
// loads again; and a second run over what it wrote adds no definition.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <tinyxml.h>

#include "Diagnostics/exceptions.h"
#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "Ifc/IfcMetadataExtraction.h"
#include "Ifc/StepFile.h"
#include "Streams/StringInputStream.h"

namespace {

constexpr char IfcStart[] = "ISO-10303-21;";

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The number of definitions in the document's first "ifc" root.
int Definitions(TiXmlDocument& document)
{
    TiXmlElement* root = KXXMLUtils::FirstChildElement(&document, "ifc");
    return KXXMLUtils::CountChildElementsByName(KXXMLUtils::FirstChildElement(root, "properties"), "IfcPropertySet")
        + KXXMLUtils::CountChildElementsByName(KXXMLUtils::FirstChildElement(root, "quantities"), "IfcElementQuantity");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find(IfcStart);
    if (split == std::string::npos)
        return 0;
    const std::string xml = input.substr(0, split);
    const std::string ifc = input.substr(split);

    TiXmlDocument document;
    if (!xml.empty() && !KXTinyXml::ParseText(document, xml, TIXML_DEFAULT_ENCODING))
        return 0; // a file that does not load is refused
    try {
        StringInputStream stream(ifc);
        StepFile model(stream, static_cast<int64_t>(ifc.size()));
        IfcMetadataExtraction(model, document).Run();
        // Written as the extraction saves its file.
        const std::string written = KXTinyXml::PrintIndented(document);
        TiXmlDocument again;
        Require(KXTinyXml::ParseText(again, written, TIXML_DEFAULT_ENCODING));
        const int definitions = Definitions(again);
        IfcMetadataExtraction(model, again).Run();
        Require(Definitions(again) == definitions);
    } catch (const KXException&) {
        // An IFC file that does not read.
    }
    return 0;
}
