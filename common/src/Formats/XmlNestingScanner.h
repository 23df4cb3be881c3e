#pragma once
// Follows TinyXML's parser over a text without building anything, to learn how
// deeply its recursion nests elements before the parser itself runs.
//
// The scanner moves through the text exactly as TinyXML's parser does: element
// tags with their attributes, text with its entities and (in UTF-8 mode) its
// multi-byte steps, comments, CDATA sections, declarations and unknown markup.
// It stops where the parser stops with an error. Where a detail could let the
// parser go on that the scanner would stop at, the scanner goes on, so the depth it
// reports is never below the depth of the tree that the parser builds. Internal to
// the library.
#include <climits>
#include <cstddef>
#include <string_view>

#include <tinyxml.h>

class XmlNestingScanner {
public:
    // The deepest element nesting of the text (read up to its first zero byte)
    // parsed with the given encoding; 1 for a lone root element. The scan stops
    // at the first element deeper than stopAbove, whose depth it answers then.
    static int MaxDepth(std::string_view text, TiXmlEncoding encoding, int stopAbove = INT_MAX);
    // True when the text (read up to its first zero byte) starts an element as
    // TinyXML's parser recognises one: after white space, '<' directly followed by
    // the first character of a name. TinyXML's element parser, given text that does
    // not, may stop on an assertion.
    static bool StartsElement(std::string_view text, TiXmlEncoding encoding);

private:
    XmlNestingScanner(std::string_view text, bool utf8, bool detectEncoding, bool declaredUtf8);

    int Run(int stopAbove);
    bool SawDeclaration() const { return m_sawDeclaration; }

    enum class Markup { Element, Declaration, Comment, CData, Unknown };
    struct StartTag {
        size_t end;   // after the tag, or kStop
        bool opened;  // '>' (content follows) rather than "/>"
    };

    char At(size_t index) const;
    unsigned char Byte(size_t index) const { return static_cast<unsigned char>(At(index)); }
    bool StartsWith(size_t index, std::string_view tag, bool ignoreCase = false) const;
    Markup Classify(size_t index) const;

    size_t SkipWhiteSpace(size_t index) const;
    size_t ReadName(size_t index) const;
    size_t CharEnd(size_t index) const;
    size_t EntityEnd(size_t index) const;
    size_t ReadText(size_t index, std::string_view endTag, bool trimWhiteSpace) const;
    size_t Attribute(size_t index) const;
    StartTag ElementStartTag(size_t index) const;
    size_t EndTag(size_t index) const;
    size_t Declaration(size_t index) const;
    size_t Comment(size_t index) const;
    size_t CData(size_t index) const;
    size_t Unknown(size_t index) const;

    std::string_view m_text;
    bool m_utf8;
    bool m_detectEncoding;
    bool m_declaredUtf8;
    bool m_sawDeclaration = false;
};
