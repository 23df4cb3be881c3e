// Material catalogues from outside: whatever a file holds, the reader reads its
// items without crashing, and the user data of every item found (and of the root)
// reads back as printed and comes out the same when asked twice, the catalogue
// keeping its elements. Each composite's own user data reads back too, and its
// ETICS data written and read again gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Addon/CKXDummyProgressListener.h"
#include "Catalogue/CMaterialXMLParser.h"
#include "UserData/KorvexUserData.h"
#include "Library/utils.h"
#include "support/FuzzDataRoot.h"
#include "support/FuzzFile.h"
#include "support/UserDataRoundTrip.h"

namespace {

// Enough items to reach every rule without letting one input run for long.
constexpr size_t kMaxItems = 64;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsItemName(const std::string& name)
{
    return name == "Fill" || name == "Material" || name == "BuildingMaterial" || name == "CompositeWall"
        || name == "Profile";
}

// The path of the element below the root: "name[index]" parts joined by "/".
std::wstring PathOf(const TiXmlElement& element)
{
    std::string path;
    for (const TiXmlElement* step = &element; step->Parent() != nullptr && step->Parent()->ToElement() != nullptr;
         step = step->Parent()->ToElement()) {
        int index = 0;
        for (const TiXmlElement* sibling = step->Parent()->FirstChildElement(step->Value()); sibling != step;
             sibling = sibling->NextSiblingElement(step->Value()))
            ++index;
        path = step->ValueStr() + "[" + std::to_string(index) + "]" + (path.empty() ? "" : "/") + path;
    }
    return CUtils::StringUTF8ToWstring(path);
}

// The item elements of the document in document order, at most kMaxItems.
std::vector<const TiXmlElement*> Items(const TiXmlDocument& document)
{
    std::vector<const TiXmlElement*> items;
    std::vector<const TiXmlElement*> pending;
    if (document.RootElement() != nullptr)
        pending.push_back(document.RootElement());
    while (!pending.empty() && items.size() < kMaxItems) {
        const TiXmlElement* element = pending.back();
        pending.pop_back();
        if (IsItemName(element->ValueStr()))
            items.push_back(element);
        std::vector<const TiXmlElement*> children;
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return items;
}

void CheckUserData(CMaterialXMLParser& reader, const std::wstring& path)
{
    KorvexUserData first;
    KorvexUserData second;
    const bool found = reader.GetUserData(path, first);
    Require(reader.GetUserData(path, second) == found);
    Require(ReadsBack(first));
    Require(PrintedUserData(first) == PrintedUserData(second));
}

// The document's text, without indentation: indenting each line by its depth made
// a deeply nested catalogue's text grow with the square of its depth.
std::string Printed(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    node.Accept(&printer);
    return printer.Str();
}

void CheckComposite(const CompositeStruct& composite)
{
    KorvexUserData data;
    CMaterialXMLParser::FillCompositeStructUserData(composite, data);
    Require(ReadsBack(data));
    TiXmlElement written("Etics");
    CMaterialXMLParser::DumpEtics(composite.etics, written);
    EticsStruct read;
    CMaterialXMLParser::ProcessEtics(&written, read);
    TiXmlElement again("Etics");
    CMaterialXMLParser::DumpEtics(read, again);
    Require(Printed(written) == Printed(again));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path file = FuzzDataRoot() / "catalogue.xml";
    WriteFuzzFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    CKXDummyProgressListener listener;
    CMaterialXMLParser reader;
    TiXmlDocument* document = reader.Parse(CUtils::StringUTF8ToWstring(file.string()), listener);
    if (document == nullptr)
        return 0;
    const std::string before = Printed(*document);
    CheckUserData(reader, L"");
    for (const TiXmlElement* item : Items(*document))
        CheckUserData(reader, PathOf(*item));
    Require(Printed(*document) == before);
    for (const CompositeStruct& composite : reader.GetComposites())
        CheckComposite(composite);
    for (const BuildingMaterialStruct& material : reader.GetBuildingMaterials()) {
        KorvexUserData properties;
        CMaterialXMLParser::SetPropertiesUserData(material, properties);
        Require(ReadsBack(properties));
    }
    return 0;
}
