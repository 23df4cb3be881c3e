#pragma once
// Free functions over TinyXML nodes: child elements found, counted, created and
// removed by their exact name; typed readers of attributes and element text with
// defaults; typed writers of element text; copying and merging node trees; text
// conversions; element names made from any text.
//
// "A child element with the name" is a child element whose name equals the name
// exactly (byte for byte); an element whose name merely begins with it is passed
// over. An element's text is the value of its first child when that child is a
// text node.
#include <string>

#include <tinyxml.h>

#include "Library/DLLExport.h"

namespace KXXMLUtils {

// Finding, counting, creating and removing. A null node finds nothing.
DLLExport const TiXmlElement* FirstChildElement(const TiXmlNode* node, const char* name);
DLLExport TiXmlElement* FirstChildElement(TiXmlNode* node, const char* name);
DLLExport const TiXmlElement* NextSiblingElement(const TiXmlNode* node, const char* name);
DLLExport TiXmlElement* NextSiblingElement(TiXmlNode* node, const char* name);
// The child element with the name at the position index among those children (0
// or less: the first); null when there are not that many.
DLLExport const TiXmlElement* FindChildElementByName(const TiXmlNode* node, const char* name, int index);
// The same; when there is none there and create is set, appends one new element
// with the name and returns it. Throws KXException when it has to create an
// element with a null or empty name.
DLLExport TiXmlElement* FindChildElementByName(TiXmlNode* node, const char* name, int index, bool create);
DLLExport TiXmlElement* FindChildElementByNameAndAttribute(TiXmlNode* node, const char* name,
    const char* attributeName, const char* value);
// 0 for a node that is not an element (a document counts 0).
DLLExport int CountChildElementsByName(const TiXmlNode* node, const char* name);
// A new element appended as the parent's last child; null for a null name.
DLLExport TiXmlElement* NewChildElementByName(TiXmlNode& parent, const char* name);
// Deletes every child element with the name; true when any was removed.
DLLExport bool RemoveChildElementsByName(TiXmlNode* node, const char* name);

// Readers; a null element or a missing attribute gives the default.
// True for "1" and "true" in any case, false for any other text.
DLLExport bool GetAttributeBoolValue(const TiXmlElement* element, const char* name, const bool& defaultValue);
// Values outside -2147483647 to 2147483646 give the default.
DLLExport int GetAttributeIntValue(const TiXmlElement* element, const char* name, const int& defaultValue);
DLLExport long long GetAttributeLongValue(const TiXmlElement* element, const char* name,
    const long long& defaultValue);
// A decimal comma reads as a point.
DLLExport double GetAttributeDoubleValue(const TiXmlElement* element, const char* name, const double& defaultValue);
// The text read as a 64-bit integer and cut to its low 32 bits.
DLLExport int GetElementIntValue(const TiXmlElement* element, int defaultValue);
DLLExport long long GetElementLongValue(const TiXmlElement* element, const long long& defaultValue);
DLLExport double GetElementDoubleValue(const TiXmlElement* element, const double& defaultValue);
// An element without text gives the empty text; only a null element the default.
DLLExport std::string GetElementTextValue(const TiXmlElement* element, const std::string& defaultValue);
DLLExport std::wstring GetElementValue(const TiXmlElement* element, const std::wstring& defaultValue);

// Writers. SetElementText changes the element's first text child, or appends one;
// false when the text was already there. CDATA set marks the text as CDATA; an
// existing mark is kept.
DLLExport bool SetElementText(TiXmlElement* element, const char* text, bool cdata);
DLLExport bool SetElementTextValue(TiXmlElement* element, const std::string& text, bool cdata);
DLLExport bool SetElementTextValue(TiXmlElement* element, const std::wstring& text);
DLLExport bool SetElementIntValue(TiXmlElement* element, int value);
DLLExport bool SetElementLongValue(TiXmlElement* element, long long value);
// Written with 15 significant digits.
DLLExport bool SetElementDoubleValue(TiXmlElement* element, double value);

// Text conversions; a null text gives the empty string.
DLLExport std::wstring Utf8ToWchar(const char* text);
DLLExport std::string WcharToUtf8(const std::wstring& text);

// The target's children are replaced by deep copies of the source's children and,
// when both are elements, the source's attributes are set on the target. The
// source is unchanged.
DLLExport void CloneNodeTree(TiXmlNode& target, TiXmlNode& source);
// The same, except that the source's children move to the target. Nothing
// happens when the target is the source or lies inside it.
DLLExport void MergeNodeTrees(TiXmlNode& target, TiXmlNode& source);

// The text with every UTF-16 unit that may not stand in an element name replaced:
// ':' in the first position, '.' elsewhere.
DLLExport std::wstring MakeValidElementName(const std::wstring& text);

} // namespace KXXMLUtils
