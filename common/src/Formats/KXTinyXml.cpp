/*
 * Wraps TinyXML's nodes and documents with bounded parsing, look-ups by name prefix, child
 * detaching and printing. Text to be parsed is cut at its first zero byte, scanned for nesting
 * depth, copied with zero padding and only then handed to TinyXML, whose parser recurses with each
 * element level. A file takes the same path once its line ends are normalised. The outcome is
 * returned, and for whole documents it is also left as the document's error. The look-ups share
 * one sibling walk and differ in where it starts and whether it passes over nodes that are not
 * elements.
 */
#include "Formats/KXTinyXml.h"

#include <algorithm>
#include <cstring>

#include "Config/KXLogger.h"
#include "Formats/XmlNestingScanner.h"
#include "Formats/XmlOneLinePrinter.h"
#include "Platform/FileReads.h"

namespace {

// TinyXML keeps a node's links protected. A class derived from TiXmlNode may name
// them to form pointers to the members, which then reach the links of any node.
// Never instantiated.
class NodeLinks : public TiXmlNode {
public:
    NodeLinks() = delete;

    // These return references to the links themselves, so that DetachChild can assign through them
    // as well as read them.
    static TiXmlNode*& Parent(TiXmlNode& node) { return node.*(&NodeLinks::parent); }
    static TiXmlNode*& First(TiXmlNode& node) { return node.*(&NodeLinks::firstChild); }
    static TiXmlNode*& Last(TiXmlNode& node) { return node.*(&NodeLinks::lastChild); }
    static TiXmlNode*& Previous(TiXmlNode& node) { return node.*(&NodeLinks::prev); }
    static TiXmlNode*& Next(TiXmlNode& node) { return node.*(&NodeLinks::next); }
};

// TinyXML's parser can step a few bytes past the end of the text on malformed
// input (a multi-byte lead byte or an open quote at the very end); the zero bytes
// after the text stop it there.
constexpr size_t kParserPadding = 32;

// The node's value need only begin with name: "Pos" finds "Position", but "Position" does not find
// "Pos". An empty name matches every node.
bool HasPrefix(const TiXmlNode& node, const char* name)
{
    return std::strncmp(node.Value(), name, std::strlen(name)) == 0;
}

// The given node is itself the first candidate; null gives null.
const TiXmlNode* FirstWithPrefix(const TiXmlNode* node, const char* name, bool elementsOnly)
{
    for (; node != nullptr; node = node->NextSibling())
        if ((!elementsOnly || node->ToElement() != nullptr) && HasPrefix(*node, name))
            return node;
    return nullptr;
}

const TiXmlNode* FirstChildWithPrefix(const TiXmlNode* parent, const char* name, bool elementsOnly)
{
    // A null name must stop here, since HasPrefix measures it with strlen. Accepting a null parent
    // lets look-ups be chained without checks between them.
    if (parent == nullptr || name == nullptr)
        return nullptr;
    return FirstWithPrefix(parent->FirstChild(), name, elementsOnly);
}

const TiXmlNode* NextSiblingWithPrefix(const TiXmlNode* node, const char* name, bool elementsOnly)
{
    if (node == nullptr || name == nullptr)
        return nullptr;
    return FirstWithPrefix(node->NextSibling(), name, elementsOnly);
}

// TinyXML's file loader reads up to the first zero byte and turns CR LF and lone
// CR into LF before it parses.
std::string NormalizeLineEnds(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            text += bytes[i];
            continue;
        }
        text += '\n';
        // The CR has already written the line end, so the LF of its pair is dropped: "a\r\n\rb"
        // becomes "a\n\nb".
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    return text;
}

// True (with a log line) when the text nests its elements deeper than maxDepth;
// the scan stops at the first element too deep.
bool RefusedAsTooDeep(std::string_view text, TiXmlEncoding encoding, int maxDepth)
{
    // A text exactly maxDepth levels deep still passes.
    if (XmlNestingScanner::MaxDepth(text, encoding, maxDepth) <= maxDepth)
        return false;
    KX_LOG(true, "XML text with elements nested deeper than {0} levels refused", maxDepth);
    return true;
}

std::string Padded(std::string_view text)
{
    std::string padded;
    padded.reserve(text.size() + kParserPadding);
    padded.append(text).append(kParserPadding, '\0');
    return padded;
}

// The parse behind ParseDocument and ParseText; a refused text sets refusalError.
KXTinyXml::ParseOutcome ParseBounded(TiXmlDocument& document, std::string_view text, TiXmlEncoding encoding,
    int maxDepth, int refusalError, std::string_view* unread)
{
    // The depth scan must see the same text as the parser, which stops at the first zero byte.
    text = text.substr(0, text.find('\0'));
    if (unread != nullptr)
        *unread = {};
    // TinyXML keeps the first error it is given, so an old one would hide the refusal set below.
    document.ClearError();
    if (RefusedAsTooDeep(text, encoding, maxDepth)) {
        // The parser has not run, so the document keeps the nodes it had.
        document.SetError(refusalError, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return KXTinyXml::ParseOutcome::TooDeep;
    }
    const std::string padded = Padded(text);
    const char* end = document.Parse(padded.c_str(), nullptr, encoding);
    if (document.Error())
        return KXTinyXml::ParseOutcome::Malformed;
    // The padding comes after the text, so an offset in the copy is also one in text. For
    // "<a/>tail" the parser stops at offset 4 and unread becomes "tail".
    const size_t read = end != nullptr ? static_cast<size_t>(end - padded.c_str()) : text.size();
    // The view points into the caller's text, because the padded copy dies on return. The size
    // check keeps substr from throwing if the parser ended inside the padding.
    if (unread != nullptr && read < text.size())
        *unread = text.substr(read);
    return KXTinyXml::ParseOutcome::Parsed;
}

// TinyXML takes every byte of a non-ASCII character for a letter.
bool IsNameLetter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 0x80;
}

} // namespace

namespace KXTinyXml {

const TiXmlNode* FirstChild(const TiXmlNode* node, const char* name)
{
    return FirstChildWithPrefix(node, name, false);
}

TiXmlNode* FirstChild(TiXmlNode* node, const char* name)
{
    return const_cast<TiXmlNode*>(FirstChildWithPrefix(node, name, false));
}

const TiXmlElement* FirstChildElement(const TiXmlNode* node, const char* name)
{
    const TiXmlNode* found = FirstChildWithPrefix(node, name, true);
    return found != nullptr ? found->ToElement() : nullptr;
}

TiXmlElement* FirstChildElement(TiXmlNode* node, const char* name)
{
    // The cast selects the const overload; without it this function would call itself without end.
    return const_cast<TiXmlElement*>(FirstChildElement(static_cast<const TiXmlNode*>(node), name));
}

const TiXmlNode* NextSibling(const TiXmlNode* node, const char* name)
{
    return NextSiblingWithPrefix(node, name, false);
}

TiXmlNode* NextSibling(TiXmlNode* node, const char* name)
{
    return const_cast<TiXmlNode*>(NextSiblingWithPrefix(node, name, false));
}

const TiXmlElement* NextSiblingElement(const TiXmlNode* node, const char* name)
{
    const TiXmlNode* found = NextSiblingWithPrefix(node, name, true);
    return found != nullptr ? found->ToElement() : nullptr;
}

TiXmlElement* NextSiblingElement(TiXmlNode* node, const char* name)
{
    return const_cast<TiXmlElement*>(NextSiblingElement(static_cast<const TiXmlNode*>(node), name));
}

// Unlinks the child without deleting it, so the caller has to take ownership. Its own children
// stay attached. Detaching B from A, B, C joins A and C; detaching an only child leaves the
// parent's first and last links null.
TiXmlNode* DetachChild(TiXmlNode& parent, TiXmlNode& child)
{
    if (child.Parent() != &parent)
        return nullptr;
    TiXmlNode* previous = NodeLinks::Previous(child);
    TiXmlNode* next = NodeLinks::Next(child);
    (previous != nullptr ? NodeLinks::Next(*previous) : NodeLinks::First(parent)) = next;
    (next != nullptr ? NodeLinks::Previous(*next) : NodeLinks::Last(parent)) = previous;
    NodeLinks::Parent(child) = nullptr;
    NodeLinks::Previous(child) = nullptr;
    NodeLinks::Next(child) = nullptr;
    return &child;
}

int NestingDepth(std::string_view text, TiXmlEncoding encoding)
{
    return XmlNestingScanner::MaxDepth(text, encoding);
}

ParseOutcome ParseDocument(TiXmlDocument& document, std::string_view text, TiXmlEncoding encoding, int maxDepth,
    std::string_view* unread)
{
    return ParseBounded(document, text, encoding, maxDepth, TiXmlBase::TIXML_ERROR, unread);
}

bool ParseText(TiXmlDocument& document, std::string_view text, TiXmlEncoding encoding)
{
    // Trailing text that was not read still counts as success, and a refusal looks to the caller
    // like an element that failed to parse.
    return ParseBounded(document, text, encoding, kMaxNestingDepth, TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr)
        == ParseOutcome::Parsed;
}

ParseOutcome ParseElement(TiXmlElement& element, std::string_view text, TiXmlEncoding encoding, int maxDepth)
{
    text = text.substr(0, text.find('\0'));
    if (RefusedAsTooDeep(text, encoding, maxDepth))
        return ParseOutcome::TooDeep;
    // Depth is tested first, so a text that fails both tests is reported as TooDeep.
    if (!XmlNestingScanner::StartsElement(text, encoding))
        return ParseOutcome::Malformed;
    const std::string padded = Padded(text);
    return element.Parse(padded.c_str(), nullptr, encoding) != nullptr ? ParseOutcome::Parsed : ParseOutcome::Malformed;
}

std::string PrintIndented(const TiXmlDocument& document)
{
    std::string out;
    for (const TiXmlNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (const TiXmlDeclaration* declaration = node->ToDeclaration()) {
            out.append(XmlOneLinePrinter::Print(*declaration)).append(1, '\n');
            continue;
        }
        // A printer accumulates its output, so sharing one would repeat the earlier nodes in out.
        TiXmlPrinter printer;
        node->Accept(&printer);
        out += printer.Str();
    }
    return out;
}

// Gives the code point of the three-byte mark at index, or 0 when there is none. EF BB BF carries
// the bits F, 3B and 3F, which make U+FEFF.
unsigned SkippedMarkAt(std::string_view text, size_t index)
{
    if (text.size() < index + 3 || static_cast<unsigned char>(text[index]) != 0xEF)
        return 0;
    const auto second = static_cast<unsigned char>(text[index + 1]);
    const auto third = static_cast<unsigned char>(text[index + 2]);
    if (second == 0xBB && third == 0xBF)
        return 0xFEFF;
    if (second == 0xBF && third == 0xBE)
        return 0xFFFE;
    if (second == 0xBF && third == 0xBF)
        return 0xFFFF;
    return 0;
}

bool IsReadableName(std::string_view name)
{
    // The lead byte 0xEF of a mark passes as a letter, so marks need their own test. "_a-1" is
    // accepted, "1a" and "-a" are not.
    if (name.empty() || !(IsNameLetter(name.front()) || name.front() == '_') || SkippedMarkAt(name, 0) != 0)
        return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) {
        return IsNameLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
    });
}

bool LoadFile(TiXmlDocument& document, const std::string& path)
{
    document.Clear();
    // Set before reading, so the document carries the path even when loading fails.
    document.SetValue(path);
    std::string bytes;
    if (!Platform::ReadWholeDocument(path, bytes)) {
        document.ClearError();
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    return ParseText(document, NormalizeLineEnds(bytes), TIXML_DEFAULT_ENCODING);
}

} // namespace KXTinyXml
