#pragma once
// What the library needs of TinyXML beyond the packaged library:
// - look-ups of child and sibling nodes by a prefix of their value (the first node
//   whose value begins with the given name; an element's value is its name);
// - detaching a node from its parent without deleting it;
// - parsing text and loading files from outside with the element nesting bounded,
//   since TinyXML's parser recurses once per nested element and would overflow
//   the stack on deeply nested input.
#include <string>
#include <string_view>

#include <tinyxml.h>

#include "DLLExport.h"

namespace KXTinyXml {

// Deepest element nesting that ParseText and LoadFile accept.
constexpr int kMaxNestingDepth = 1000;

// Prefix look-ups; a null node or name finds nothing.
DLLExport const TiXmlNode* FirstChild(const TiXmlNode* node, const char* name);
DLLExport TiXmlNode* FirstChild(TiXmlNode* node, const char* name);
DLLExport const TiXmlElement* FirstChildElement(const TiXmlNode* node, const char* name);
DLLExport TiXmlElement* FirstChildElement(TiXmlNode* node, const char* name);
DLLExport const TiXmlNode* NextSibling(const TiXmlNode* node, const char* name);
DLLExport TiXmlNode* NextSibling(TiXmlNode* node, const char* name);
DLLExport const TiXmlElement* NextSiblingElement(const TiXmlNode* node, const char* name);
DLLExport TiXmlElement* NextSiblingElement(TiXmlNode* node, const char* name);

// Unlinks the child from the parent and hands it to the caller, who then owns it;
// null (and nothing changes) when it is not a child of the parent.
DLLExport TiXmlNode* DetachChild(TiXmlNode& parent, TiXmlNode& child);

// The deepest element nesting that TinyXML's parser reaches on the text (read up
// to its first zero byte), never less than what the parser builds.
DLLExport int NestingDepth(std::string_view text, TiXmlEncoding encoding);

// TinyXML's parse of the text into the document. Text nested deeper than
// kMaxNestingDepth is refused with TinyXML's "Error parsing Element." and a log
// line. True when the document holds the text without error.
DLLExport bool ParseText(TiXmlDocument& document, std::string_view text, TiXmlEncoding encoding);
// Reads the file (a path of the file system) as TinyXML's file loader does, with
// its line ends normalised to LF, and parses it with ParseText and TinyXML's
// encoding detection. A file that cannot be read gives "Failed to open file".
DLLExport bool LoadFile(TiXmlDocument& document, const std::string& path);

} // namespace KXTinyXml
