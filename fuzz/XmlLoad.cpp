// XML files from outside: whatever a file holds, the loader answers a document or
// null without crashing, and the element helpers work on what was loaded. The
// parse of the raw text checks that the nesting scanner never reports less than
// the depth of the tree TinyXML builds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <tinyxml.h>

#include "../common/tests/support/XmlTreeDepth.h"
#include "Formats/CXMLParser.h"
#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "Library/utils.h"
#include "support/FuzzDataRoot.h"
#include "support/FuzzFile.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void ExerciseHelpers(TiXmlElement& root)
{
    std::vector<TiXmlNode*> found;
    CXMLParser::FindNodesByTagName(&root, root.ValueStr(), found);
    Require(!found.empty() && found.front() == &root);
    for (TiXmlNode* node : found) {
        TiXmlElement* element = node->ToElement();
        KXXMLUtils::GetElementTextValue(element, "");
        KXXMLUtils::GetElementDoubleValue(element, 0.0);
        KXXMLUtils::GetElementIntValue(element, 0);
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            KXXMLUtils::GetAttributeIntValue(element, attribute->Name(), 0);
            KXXMLUtils::GetAttributeBoolValue(element, attribute->Name(), false);
        }
        KXXMLUtils::CountChildElementsByName(element, root.Value());
    }
    TiXmlElement copy("copy");
    KXXMLUtils::CloneNodeTree(copy, root);
    TiXmlElement merged("merged");
    KXXMLUtils::MergeNodeTrees(merged, copy);
    Require(copy.FirstChild() == nullptr);
    Require(korvex::test::XmlTreeDepth(merged) == korvex::test::XmlTreeDepth(root));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    TiXmlDocument parsed;
    KXTinyXml::ParseText(parsed, text, TIXML_DEFAULT_ENCODING);
    Require(korvex::test::XmlTreeDepth(parsed) <= KXTinyXml::NestingDepth(text, TIXML_DEFAULT_ENCODING));

    // Replaced by the next input's bytes; the data root goes when the process ends.
    static const std::string file = (FuzzDataRoot() / "input.xml").string();
    WriteFuzzFile(file, text);
    CXMLParser parser;
    if (TiXmlDocument* document = parser.Parse(CUtils::StringUTF8ToWstring(file))) {
        Require(korvex::test::XmlTreeDepth(*document) <= KXTinyXml::kMaxNestingDepth);
        if (TiXmlElement* root = document->RootElement())
            ExerciseHelpers(*root);
    }
    return 0;
}
