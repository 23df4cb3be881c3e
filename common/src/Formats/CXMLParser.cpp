/*
 * Loads XML files into TinyXML trees and searches them with loops instead of recursion. Parse
 * keeps the document in m_document, and the pointer it returns is valid until the next Parse or
 * the destructor deletes it, unless TakeDocument has moved it to the caller. The search functions
 * are static and work on the nodes they are given, whose document must outlive the results.
 * NextInSubtree drives both whole-subtree walks, so a deeply nested file does not use up the stack
 * here.
 */
#include "Formats/CXMLParser.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "Text/CLocaleNumbers.h"
#include "Config/KXLogger.h"
#include "Formats/KXTinyXml.h"
#include "Files/NativePath.h"
#include "Library/utils.h"

namespace {

// The node after `current` in a depth-first walk of the subtree of `root`.
TiXmlNode* NextInSubtree(TiXmlNode* current, const TiXmlNode* root)
{
    if (current->FirstChild() != nullptr)
        return current->FirstChild();
    // Climbs until an ancestor has a next sibling, and stops at the root before its siblings are
    // looked at, which keeps the walk inside the subtree. For a root a with children b and d, and
    // c inside b, the order is a, b, c, d, then null.
    for (; current != root; current = current->Parent())
        if (current->NextSibling() != nullptr)
            return current->NextSibling();
    return nullptr;
}

bool IsElementNamed(const TiXmlNode* node, const std::string& name)
{
    // The element test matters because a text node's value is its text, which could equal the
    // name.
    return node->ToElement() != nullptr && node->ValueStr() == name;
}

void PrintText(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

CXMLParser::CXMLParser() = default;

CXMLParser::~CXMLParser()
{
    delete m_document;
}

TiXmlDocument* CXMLParser::Parse(const std::wstring& path)
{
    delete m_document;
    const std::string systemPath = NativePath(path);
    m_document = new TiXmlDocument(systemPath);
    if (KXTinyXml::LoadFile(*m_document, systemPath))
        return m_document;
    KX_LOG_AS(false, "CXMLParser::Parse", "Failed to load file \"{0}\"\n", systemPath);
    // The error number and description are read from the failed document, so it cannot be deleted
    // before this point.
    KX_LOG_AS(true, "CXMLParser::Parse", "CXMLParser::Parse failed to load file: \"{0}\", err: {1}, msg: {2}",
        systemPath, m_document->ErrorId(), m_document->ErrorDesc());
    return nullptr;
}

std::unique_ptr<TiXmlDocument> CXMLParser::TakeDocument()
{
    std::unique_ptr<TiXmlDocument> document(m_document);
    // Without this reset the destructor or the next Parse would delete a document that the caller
    // now owns.
    m_document = nullptr;
    return document;
}

TiXmlNode* CXMLParser::FindChildByTagName(TiXmlNode& parent, const std::string& name, bool ignoreCase)
{
    for (TiXmlNode* child = parent.FirstChild(); child != nullptr; child = child->NextSibling()) {
        const bool equal = ignoreCase ? CUtils::StringsEqualsCaseInsensitive(child->ValueStr(), name)
                                      : child->ValueStr() == name;
        if (equal)
            return child;
    }
    return nullptr;
}

int CXMLParser::FindNodesByTagName(TiXmlNode* node, std::string name, std::vector<TiXmlNode*>& found)
{
    for (TiXmlNode* current = node; current != nullptr; current = NextInSubtree(current, node))
        if (IsElementNamed(current, name))
            found.push_back(current);
    return 0;
}

int CXMLParser::FindSiblingElementsByTagName(TiXmlNode* node, std::string name, std::vector<TiXmlNode*>& found)
{
    // A node without a parent, such as a document, has no siblings to search.
    if (node == nullptr || node->Parent() == nullptr)
        return 0;
    for (TiXmlNode* sibling = node->Parent()->FirstChild(); sibling != nullptr; sibling = sibling->NextSibling())
        if (sibling != node && IsElementNamed(sibling, name))
            found.push_back(sibling);
    return 0;
}

TiXmlNode* CXMLParser::FindFirstSiblingByTagName(TiXmlNode* node, std::string name)
{
    std::vector<TiXmlNode*> found;
    FindSiblingElementsByTagName(node, std::move(name), found);
    // First means first among the parent's children: if matches stand on both sides of the node,
    // the one before it is returned.
    return found.empty() ? nullptr : found.front();
}

TiXmlAttribute* CXMLParser::GetNamedAttribute(TiXmlElement* element, const std::string& name, bool ignoreCase)
{
    if (element == nullptr)
        return nullptr;
    for (TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr; attribute = attribute->Next()) {
        const bool equal = ignoreCase ? CUtils::StringsEqualsCaseInsensitive(attribute->NameTStr(), name)
                                      : attribute->NameTStr() == name;
        if (equal)
            return attribute;
    }
    return nullptr;
}

const char* CXMLParser::GetNodeTextValue(const TiXmlNode* node, const char* defaultText)
{
    const TiXmlElement* element = node != nullptr ? node->ToElement() : nullptr;
    const char* text = element != nullptr ? element->GetText() : nullptr;
    if (text != nullptr)
        return text;
    // The result is never null, as a null default becomes the empty text. The pointer belongs to
    // the element or to the caller, so it must not be freed.
    return defaultText != nullptr ? defaultText : "";
}

bool CXMLParser::IsBlankChar(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

int CXMLParser::GetAttributes(TiXmlElement* element)
{
    if (element == nullptr)
        return 0;
    int count = 0;
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next(), ++count) {
        if (std::optional<int> value = LeadingIntC(attribute->ValueStr()))
            PrintText(" int=" + std::to_string(*value));
        if (std::optional<double> value = LeadingDoubleC(attribute->ValueStr())) {
            // The longest finite double printed with one decimal takes 312 characters: a sign, 309
            // digits, the point and one more digit. It fits in 400, so the conversion cannot run
            // out of room.
            char digits[400];
            const auto result = std::to_chars(digits, digits + sizeof(digits), *value, std::chars_format::fixed, 1);
            // to_chars writes no terminating zero, so the end comes from result.ptr.
            PrintText(" d=" + std::string(digits, result.ptr));
        }
    }
    return count;
}

void CXMLParser::ProcessNode(TiXmlNode* node)
{
    for (TiXmlNode* current = node; current != nullptr; current = NextInSubtree(current, node))
        GetAttributes(current->ToElement());
}
