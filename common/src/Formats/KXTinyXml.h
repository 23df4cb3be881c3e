#pragma once
// What the library needs of TinyXML beyond the packaged library:
// - look-ups of child and sibling nodes by a prefix of their value (the first node
//   whose value begins with the given name; an element's value is its name);
// - detaching a node from its parent without deleting it;
// - parsing text and loading files from outside with the element nesting bounded,
//   since TinyXML's parser recurses once per nested element and would overflow
//   the stack on deeply nested input;
// - telling whether TinyXML reads a name back, since it prints any name it is given.
#include <string>
#include <string_view>

#include <tinyxml.h>

#include "Library/DLLExport.h"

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
// How a bounded parse ended.
enum class ParseOutcome {
    Parsed,
    Malformed, // TinyXML reported an error
    TooDeep,   // refused before parsing: the elements nest deeper than allowed
};

// TinyXML's parse of the text (read up to its first zero byte) into the document,
// with at most maxDepth levels of elements. Deeper text is refused with a log line:
// the document gains nothing and carries TinyXML's generic error (TIXML_ERROR).
// When unread is given, it receives the text that the parser left after the
// document (TinyXML stops at top-level text that is not markup); empty when the
// parser read everything or failed.
DLLExport ParseOutcome ParseDocument(TiXmlDocument& document, std::string_view text, TiXmlEncoding encoding,
    int maxDepth, std::string_view* unread = nullptr);
// TinyXML's parse of the text as one element into an element that belongs to no
// document: its name, attributes and children come from the text's first element
// and the text after that element is ignored. What the parser built before an
// error stays (no error text is kept anywhere). Text nested deeper than maxDepth
// is refused with a log line and changes nothing.
DLLExport ParseOutcome ParseElement(TiXmlElement& element, std::string_view text, TiXmlEncoding encoding,
    int maxDepth);

// The document as TinyXML's printer writes it (indented, a line per node), except
// that a declaration's values are escaped as attribute values are: TinyXML writes
// them as they are, so a value holding '"', '&' or '<' (read unquoted or escaped)
// made a text that no longer loads.
DLLExport std::string PrintIndented(const TiXmlDocument& document);

// The code point of a byte-order mark, U+FFFE or U+FFFF at `index`, which TinyXML's
// parser (UTF-8) passes over wherever it skips white space; 0 when none stands there.
DLLExport unsigned SkippedMarkAt(std::string_view text, size_t index);

// True when TinyXML's parser reads the name back whole as an element or attribute
// name: a letter (ASCII, or any byte of a non-ASCII character) or '_' first, then
// letters, digits, '_', '-', '.' or ':'; not a byte-order mark, U+FFFE or U+FFFF
// first, which the parser skips as it skips blanks.
DLLExport bool IsReadableName(std::string_view name);

// Reads the file (a path of the file system) as TinyXML's file loader does, with
// its line ends normalised to LF, and parses it with ParseText and TinyXML's
// encoding detection. A file that cannot be read gives "Failed to open file".
DLLExport bool LoadFile(TiXmlDocument& document, const std::string& path);

} // namespace KXTinyXml
