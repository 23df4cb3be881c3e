#pragma once
// The XML file loader: loads one file into a TinyXML document that it owns, and
// offers static functions that find nodes and attributes. The readers of the
// material catalogue and of SVG drawings derive from it.
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Library/DLLExport.h"

class DLLExport CXMLParser {
public:
    CXMLParser();
    virtual ~CXMLParser();
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;

    // Loads the file into a new document that replaces the one held. Null when
    // the file cannot be read or parsed (logged); the failed document stays held.
    TiXmlDocument* Parse(const std::wstring& path);
    // Hands the held document over to the caller (null when none is held): a
    // document to keep is not copied node by node.
    std::unique_ptr<TiXmlDocument> TakeDocument();

    // The first child node of any kind whose value (an element's name, a text's
    // text) equals the name; ASCII case-insensitively when ignoreCase is set.
    static TiXmlNode* FindChildByTagName(TiXmlNode& parent, const std::string& name, bool ignoreCase);
    // Appends the elements of the node's subtree (the node first, then depth
    // first) whose name equals the name. Returns 0.
    static int FindNodesByTagName(TiXmlNode* node, std::string name, std::vector<TiXmlNode*>& found);
    // Appends the other elements among the children of the node's parent whose
    // name equals the name, in order. Returns 0.
    static int FindSiblingElementsByTagName(TiXmlNode* node, std::string name, std::vector<TiXmlNode*>& found);
    static TiXmlNode* FindFirstSiblingByTagName(TiXmlNode* node, std::string name);
    static TiXmlAttribute* GetNamedAttribute(TiXmlElement* element, const std::string& name, bool ignoreCase);
    // The element's text (its first child when that is a text node), else the
    // default text, else the empty text.
    static const char* GetNodeTextValue(const TiXmlNode* node, const char* defaultText);
    // Blank, TAB, LF and CR.
    static bool IsBlankChar(char character);

    // Diagnostics on the standard output: for each attribute " int=%d" when it
    // reads as an integer and " d=%1.1f" when it reads as a number. Returns the
    // number of attributes.
    static int GetAttributes(TiXmlElement* element);
    // GetAttributes on every element of the subtree, depth first.
    static void ProcessNode(TiXmlNode* node);

protected:
    TiXmlDocument* m_document = nullptr;
};
