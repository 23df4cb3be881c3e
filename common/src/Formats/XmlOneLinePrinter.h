#pragma once
// Prints a TinyXML node on one line, with no indentation and no line breaks, so
// that TinyXML's parser (UTF-8, white space condensed) reads the text back into
// nodes that print as the same text again.
//
// The output is what TinyXML's printer gives with empty indentation and line
// breaks, except where that printer writes text that the parser reads back
// differently or not at all:
// - white space that the parser drops or condenses (at either end of a text, a
//   blank after a blank) and a byte-order mark at the start of a text are written
//   as character references;
// - a byte that starts a multi-byte UTF-8 character is written together with the
//   bytes that the parser takes with it, unescaped, even when they do not form a
//   valid character; one that the text ends inside, or whose bytes hold a zero,
//   is replaced by U+FFFD;
// - text nodes that follow each other print as the one text the parser makes of
//   them, and an element whose only children are empty texts as an empty element;
// - a text of white space alone prints as a CDATA section, since the parser drops
//   such a text;
// - a CDATA section holding "]]>" or a zero byte prints as escaped text;
// - the values of a declaration are escaped as attribute values are.
// The walk uses no recursion, so any depth of nesting prints. Internal to the library.
#include <string>

#include <tinyxml.h>

class XmlOneLinePrinter {
public:
    static std::string Print(const TiXmlNode& node);

private:
    XmlOneLinePrinter(std::string& out, const TiXmlNode& root) : m_out(out), m_root(&root) {}

    // Writes the node, or the opening of an element, and returns the child to print
    // next (null when the node is done).
    const TiXmlNode* Open(const TiXmlNode& node);
    void Close(const TiXmlNode& node);
    void OpenElement(const TiXmlElement& element);
    void PrintDeclaration(const TiXmlDeclaration& declaration);
    // A text with the plain texts that follow it (unless it is the node printed).
    void PrintText(const TiXmlText& text);
    // textContent: escaped for element text, where the parser condenses white space.
    void AppendEscaped(const std::string& value, bool textContent);
    // The character that starts at index; returns the bytes consumed.
    size_t AppendMultiByte(const std::string& value, size_t index, size_t length, bool textStart);

    std::string& m_out;
    const TiXmlNode* m_root;
};
