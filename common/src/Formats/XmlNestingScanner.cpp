#include "Formats/XmlNestingScanner.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "Text/AsciiCase.h"

namespace {

constexpr size_t kStop = std::string_view::npos;

// Character classes exactly as TinyXML takes them: from the C library, in the
// locale the process runs in, with every byte from 127 up a letter of some alphabet.
bool IsSpace(unsigned char c)
{
    return std::isspace(c) != 0 || c == '\n' || c == '\r';
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(unsigned char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsNameStart(unsigned char c)
{
    return c >= 127 || std::isalpha(c) != 0 || c == '_';
}

bool IsNameChar(unsigned char c)
{
    return c >= 127 || std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
}

// Byte sequences that TinyXML's white-space skipping passes over in UTF-8 mode.
bool IsSkippedUtf8Mark(unsigned char a, unsigned char b, unsigned char c)
{
    return a == 0xEF && ((b == 0xBB && c == 0xBF) || (b == 0xBF && (c == 0xBE || c == 0xBF)));
}

constexpr std::string_view kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};

} // namespace

int XmlNestingScanner::MaxDepth(std::string_view text, TiXmlEncoding encoding, int stopAbove)
{
    text = text.substr(0, text.find('\0'));
    const bool bom = encoding == TIXML_ENCODING_UNKNOWN && text.size() >= 3 &&
        IsSkippedUtf8Mark(text[0], text[1], text[2]) && static_cast<unsigned char>(text[1]) == 0xBB;
    if (encoding != TIXML_ENCODING_UNKNOWN || bom)
        return XmlNestingScanner(text, encoding == TIXML_ENCODING_UTF8 || bom, false, false).Run(stopAbove);
    // Without a byte-order mark the parser chooses UTF-8 or the legacy mode by the
    // first declaration; the scanner follows both choices and keeps the deeper.
    XmlNestingScanner declaredUtf8(text, false, true, true);
    const int depth = declaredUtf8.Run(stopAbove);
    if (!declaredUtf8.SawDeclaration() || depth > stopAbove)
        return depth;
    return std::max(depth, XmlNestingScanner(text, false, true, false).Run(stopAbove));
}

bool XmlNestingScanner::StartsElement(std::string_view text, TiXmlEncoding encoding)
{
    text = text.substr(0, text.find('\0'));
    const XmlNestingScanner scanner(text, encoding == TIXML_ENCODING_UTF8, false, false);
    const size_t index = scanner.SkipWhiteSpace(0);
    return scanner.At(index) == '<' && IsNameStart(scanner.Byte(index + 1));
}

XmlNestingScanner::XmlNestingScanner(std::string_view text, bool utf8, bool detectEncoding, bool declaredUtf8)
    : m_text(text), m_utf8(utf8), m_detectEncoding(detectEncoding), m_declaredUtf8(declaredUtf8)
{
}

int XmlNestingScanner::Run(int stopAbove)
{
    int open = 0;
    int deepest = 0;
    size_t index = SkipWhiteSpace(0);
    while (At(index) != '\0' && deepest <= stopAbove) {
        if (open > 0 && At(index) != '<') {
            // Text up to the next '<', which the text node hands back.
            index = ReadText(index, "<", true);
            if (index == kStop)
                break;
            --index;
            continue;
        }
        if (At(index) != '<')
            break; // the document level holds only markup
        if (open > 0 && StartsWith(index, "</")) {
            index = EndTag(index);
            if (index == kStop)
                break;
            --open;
            index = SkipWhiteSpace(index);
            continue;
        }
        size_t end = kStop;
        switch (Classify(index)) {
        case Markup::Element: {
            deepest = std::max(deepest, open + 1);
            const StartTag tag = ElementStartTag(index);
            end = tag.end;
            if (end != kStop && tag.opened)
                ++open;
            break;
        }
        case Markup::Declaration:
            end = Declaration(index);
            if (open == 0 && m_detectEncoding) {
                m_sawDeclaration = true;
                m_detectEncoding = false;
                m_utf8 = m_declaredUtf8;
            }
            break;
        case Markup::Comment:
            end = Comment(index);
            break;
        case Markup::CData:
            end = CData(index);
            break;
        case Markup::Unknown:
            end = Unknown(index);
            break;
        }
        if (end == kStop)
            break;
        index = SkipWhiteSpace(end);
    }
    return deepest;
}

char XmlNestingScanner::At(size_t index) const
{
    return index < m_text.size() ? m_text[index] : '\0';
}

bool XmlNestingScanner::StartsWith(size_t index, std::string_view tag, bool ignoreCase) const
{
    for (size_t i = 0; i < tag.size(); ++i) {
        const char c = At(index + i);
        if (c == '\0')
            return false;
        if (ignoreCase ? AsciiLower(c) != AsciiLower(tag[i]) : c != tag[i])
            return false;
    }
    return true;
}

// The character after '<' tells an element from the other markup, none of whose
// openings goes on with the first character of a name.
XmlNestingScanner::Markup XmlNestingScanner::Classify(size_t index) const
{
    const unsigned char next = Byte(index + 1);
    if (next == '?')
        return StartsWith(index, "<?xml", true) ? Markup::Declaration : Markup::Unknown;
    if (next == '!') {
        if (StartsWith(index, "<!--"))
            return Markup::Comment;
        if (StartsWith(index, "<![CDATA["))
            return Markup::CData;
        return Markup::Unknown;
    }
    if (next != 0 && IsNameStart(next))
        return Markup::Element;
    return Markup::Unknown;
}

size_t XmlNestingScanner::SkipWhiteSpace(size_t index) const
{
    while (At(index) != '\0') {
        if (m_utf8 && IsSkippedUtf8Mark(Byte(index), Byte(index + 1), Byte(index + 2)))
            index += 3;
        else if (IsSpace(Byte(index)))
            ++index;
        else
            break;
    }
    return index;
}

size_t XmlNestingScanner::ReadName(size_t index) const
{
    if (At(index) == '\0' || !IsNameStart(Byte(index)))
        return kStop;
    while (At(index) != '\0' && IsNameChar(Byte(index)))
        ++index;
    return index;
}

// One character of text: a multi-byte sequence in UTF-8 mode (stepped over whole,
// whatever its bytes are), an entity, or one byte.
size_t XmlNestingScanner::CharEnd(size_t index) const
{
    const int length = m_utf8 ? TiXmlBase::utf8ByteTable[Byte(index)] : 1;
    if (length > 1)
        return index + static_cast<size_t>(length);
    return At(index) == '&' ? EntityEnd(index) : index + 1;
}

// A character reference runs to the first ';' and is read backwards from there to
// its 'x' or '#', so it may pass over markup; one that does not read as digits
// stops the parser.
size_t XmlNestingScanner::EntityEnd(size_t index) const
{
    if (At(index + 1) == '#' && At(index + 2) != '\0') {
        const bool hex = At(index + 2) == 'x';
        if (hex && At(index + 3) == '\0')
            return kStop;
        size_t semicolon = index + (hex ? 3 : 2);
        while (At(semicolon) != '\0' && At(semicolon) != ';')
            ++semicolon;
        if (At(semicolon) == '\0')
            return kStop;
        for (size_t digit = semicolon - 1; At(digit) != (hex ? 'x' : '#'); --digit)
            if (!(hex ? IsHexDigit(Byte(digit)) : IsDigit(Byte(digit))))
                return kStop;
        return semicolon + 1;
    }
    for (std::string_view entity : kEntities)
        if (StartsWith(index, entity))
            return index + entity.size();
    return index + 1;
}

size_t XmlNestingScanner::ReadText(size_t index, std::string_view endTag, bool trimWhiteSpace) const
{
    const bool condense = trimWhiteSpace && TiXmlBase::IsWhiteSpaceCondensed();
    if (condense)
        index = SkipWhiteSpace(index);
    while (At(index) != '\0' && !StartsWith(index, endTag)) {
        index = condense && IsSpace(Byte(index)) ? index + 1 : CharEnd(index);
        if (index == kStop)
            return kStop;
    }
    if (At(index) == '\0')
        return kStop;
    return index + endTag.size();
}

// name = value, the value quoted or up to white space, '/' or '>'.
size_t XmlNestingScanner::Attribute(size_t index) const
{
    index = ReadName(SkipWhiteSpace(index));
    if (index == kStop)
        return kStop;
    index = SkipWhiteSpace(index);
    if (At(index) != '=')
        return kStop;
    index = SkipWhiteSpace(index + 1);
    const char quote = At(index);
    if (quote == '"')
        return ReadText(index + 1, "\"", false);
    if (quote == '\'')
        return ReadText(index + 1, "'", false);
    while (At(index) != '\0' && !IsSpace(Byte(index)) && At(index) != '/' && At(index) != '>')
        ++index;
    return index;
}

XmlNestingScanner::StartTag XmlNestingScanner::ElementStartTag(size_t index) const
{
    index = ReadName(SkipWhiteSpace(index + 1));
    while (index != kStop && At(index) != '\0') {
        index = SkipWhiteSpace(index);
        if (At(index) == '/')
            return {At(index + 1) == '>' ? index + 2 : kStop, false};
        if (At(index) == '>')
            return {index + 1, true};
        index = Attribute(index);
    }
    return {kStop, false};
}

// "</" name, white space, '>'. Whether the name matches the open element does not
// matter here: where it does not, the parser stops.
size_t XmlNestingScanner::EndTag(size_t index) const
{
    index += 2;
    while (At(index) != '\0' && IsNameChar(Byte(index)))
        ++index;
    index = SkipWhiteSpace(index);
    return At(index) == '>' ? index + 1 : kStop;
}

size_t XmlNestingScanner::Declaration(size_t index) const
{
    index += 5; // "<?xml"
    while (At(index) != '\0') {
        if (At(index) == '>')
            return index + 1;
        index = SkipWhiteSpace(index);
        if (StartsWith(index, "version", true) || StartsWith(index, "encoding", true) ||
            StartsWith(index, "standalone", true)) {
            index = Attribute(index);
            if (index == kStop)
                return kStop;
        } else {
            while (At(index) != '\0' && At(index) != '>' && !IsSpace(Byte(index)))
                ++index;
        }
    }
    return kStop;
}

size_t XmlNestingScanner::Comment(size_t index) const
{
    index += 4; // "<!--"
    while (At(index) != '\0' && !StartsWith(index, "-->"))
        ++index;
    return At(index) == '\0' ? kStop : index + 3;
}

size_t XmlNestingScanner::CData(size_t index) const
{
    index += 9; // "<![CDATA["
    while (At(index) != '\0' && !StartsWith(index, "]]>"))
        ++index;
    return At(index) == '\0' ? kStop : index + 3;
}

size_t XmlNestingScanner::Unknown(size_t index) const
{
    ++index;
    while (At(index) != '\0' && At(index) != '>')
        ++index;
    return At(index) == '\0' ? kStop : index + 1;
}
