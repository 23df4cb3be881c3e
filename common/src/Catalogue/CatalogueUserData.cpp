/*
 * Writes free attributes and thermal data into user-data documents and copies XML elements into
 * their blocks. A block is emptied before it is rewritten, so nothing from an earlier write
 * remains. Copies go through AppendCopy, which measures the element's height against the nesting
 * still allowed at the block before it links anything.
 */
#include "Catalogue/CatalogueUserData.h"

#include <algorithm>
#include <utility>

#include "Catalogue/CMaterialXMLParser.h"
#include "Formats/KXXMLUtils.h"
#include "UserData/KorvexUserData.h"
#include "UserData/UserDataXml.h"

namespace CatalogueUserData {

namespace {

// The levels of elements in the subtree, the element itself counting 1.
int ElementHeight(const TiXmlElement& root)
{
    // The walk keeps its own list of pending elements instead of recursing, so a very deep
    // document cannot exhaust the call stack. An element with a child and a grandchild gives
    // depths 1, 2 and 3, hence height 3.
    std::vector<std::pair<const TiXmlElement*, int>> pending = {{&root, 1}};
    int height = 0;
    while (!pending.empty()) {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        height = std::max(height, depth);
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            pending.emplace_back(child, depth + 1);
    }
    return height;
}

} // namespace

TiXmlElement& EmptiedBlock(KorvexUserData& data, const char* name)
{
    TiXmlElement& block = data.GetData(name);
    // Clear removes the children only; the attributes need the loop below.
    block.Clear();
    // Removing an attribute destroys it, so the loop asks for the first one again each time
    // instead of stepping on from it.
    while (const TiXmlAttribute* attribute = block.FirstAttribute())
        block.RemoveAttribute(attribute->Name());
    return block;
}

void WriteFreeAttributes(KorvexUserData& data, const std::vector<FreeAttributeValue>& attributes, bool guids)
{
    KorvexXMLProperties properties = data.GetProperties();
    for (const FreeAttributeValue& attribute : attributes) {
        const std::string name = KXXMLUtils::WcharToUtf8(attribute.name);
        // Entries act in list order: a removal after a value for the same name leaves no property,
        // while a value after a removal sets it again.
        if (attribute.type == FreeAttributeDef::kTypeRemove) {
            properties.ClearUniqueProperty(name.c_str());
            continue;
        }
        properties.SetUniquePropertyValue(name.c_str(), attribute.value);
        if (guids && !attribute.guid.empty())
            properties.SetUniquePropertyAttribute(name.c_str(), "Guid", attribute.guid);
    }
}

void WriteThermalBlock(KorvexUserData& data, const ThermalPropertiesStruct& thermal)
{
    TiXmlElement& block = EmptiedBlock(data, "ThermalProperties");
    for (const auto& [name, value] : thermal.attributes)
        block.SetAttribute(name, KXXMLUtils::WcharToUtf8(value));
    // The block has just been emptied, so neither condition child exists yet; the dereference
    // relies on the call creating it.
    CMaterialXMLParser::DumpBoundaryConditions(
        thermal.interior, *KXXMLUtils::FindChildElementByName(&block, "InteriorCondition", 0, true));
    CMaterialXMLParser::DumpBoundaryConditions(
        thermal.exterior, *KXXMLUtils::FindChildElementByName(&block, "ExteriorCondition", 0, true));
}

void CopyChildElements(const TiXmlElement& source, TiXmlElement& block)
{
    // The old children go before the copying starts, so the source must not be the block itself or
    // lie inside it. The block's attributes stay, unlike in EmptiedBlock.
    block.Clear();
    for (const TiXmlElement* child = source.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        AppendCopy(*child, block);
}

bool AppendCopy(const TiXmlElement& element, TiXmlElement& block)
{
    // The height must stay below the allowance: with 3 allowed, an element of height 2 is copied
    // and one of height 3 is refused whole, not cut short.
    if (ElementHeight(element) >= UserDataXml::NestingAllowedAt(block))
        return false;
    // LinkEndChild takes ownership of the clone, so it is not deleted here.
    block.LinkEndChild(element.Clone());
    return true;
}

} // namespace CatalogueUserData
