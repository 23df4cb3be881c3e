#include "Formats/XmlOneLinePrinter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Formats/KXTinyXml.h"

namespace {

// U+FFFD in UTF-8, written for a character that cannot be written so that it
// reads back. Written as bytes, not as a reference, so that it prints the same
// after it was read back.
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

bool PrintsAsCData(const TiXmlText& text)
{
    const std::string& value = text.ValueStr();
    return text.CDATA() && value.find("]]>") == std::string::npos && value.find('\0') == std::string::npos;
}

// A text node that prints as escaped text; the parser joins neighbouring ones.
bool IsPlainText(const TiXmlNode& node)
{
    const TiXmlText* text = node.ToText();
    return text != nullptr && !PrintsAsCData(*text);
}

// The first child, or null when every child is an empty plain text: the parser
// makes no node of an empty text.
const TiXmlNode* FirstPrintedChild(const TiXmlNode& node)
{
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling())
        if (!IsPlainText(*child) || !child->ValueStr().empty())
            return node.FirstChild();
    return nullptr;
}

// The next sibling to print: plain texts that follow a plain text print with it.
const TiXmlNode* NextPrintedSibling(const TiXmlNode& node)
{
    const TiXmlNode* next = node.NextSibling();
    if (IsPlainText(node))
        while (next != nullptr && IsPlainText(*next))
            next = next->NextSibling();
    return next;
}

// White space as the parser takes it: from the C library, in the process locale.
bool IsParserSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\n' || c == '\r';
}

// The parser drops a text that holds only white space, even white space written as
// references; a CDATA section keeps it.
bool IsBlankText(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsParserSpace);
}

void AppendReference(std::string& out, unsigned codePoint)
{
    char reference[16];
    const int length = std::snprintf(reference, sizeof reference, "&#x%02X;", codePoint);
    out.append(reference, static_cast<size_t>(length));
}

const char* EntityFor(char c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    default: return nullptr;
    }
}

} // namespace

std::string XmlOneLinePrinter::Print(const TiXmlNode& root)
{
    std::string out;
    XmlOneLinePrinter printer(out, root);
    const TiXmlNode* node = &root;
    for (;;) {
        if (const TiXmlNode* child = printer.Open(*node)) {
            node = child;
            continue;
        }
        while (node != &root) {
            if (const TiXmlNode* next = NextPrintedSibling(*node)) {
                node = next;
                break;
            }
            node = node->Parent();
            printer.Close(*node);
        }
        if (node == &root)
            return out;
    }
}

const TiXmlNode* XmlOneLinePrinter::Open(const TiXmlNode& node)
{
    switch (node.Type()) {
    case TiXmlNode::TINYXML_DOCUMENT:
        return FirstPrintedChild(node);
    case TiXmlNode::TINYXML_ELEMENT: {
        OpenElement(*node.ToElement());
        const TiXmlNode* first = FirstPrintedChild(node);
        m_out += first != nullptr ? ">" : " />";
        return first;
    }
    case TiXmlNode::TINYXML_TEXT:
        PrintText(*node.ToText());
        break;
    case TiXmlNode::TINYXML_COMMENT:
        m_out.append("<!--").append(node.ValueStr()).append("-->");
        break;
    case TiXmlNode::TINYXML_UNKNOWN:
        m_out.append("<").append(node.ValueStr()).append(">");
        break;
    case TiXmlNode::TINYXML_DECLARATION:
        PrintDeclaration(*node.ToDeclaration());
        break;
    default:
        break;
    }
    return nullptr;
}

void XmlOneLinePrinter::Close(const TiXmlNode& node)
{
    if (node.ToElement() != nullptr)
        m_out.append("</").append(node.ValueStr()).append(">");
}

void XmlOneLinePrinter::OpenElement(const TiXmlElement& element)
{
    m_out.append("<").append(element.ValueStr());
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const std::string& value = attribute->ValueStr();
        const char quote = value.find('"') == std::string::npos ? '"' : '\'';
        m_out.append(" ").append(attribute->NameTStr()).append("=").append(1, quote);
        AppendEscaped(value, false);
        m_out.append(1, quote);
    }
}

void XmlOneLinePrinter::PrintDeclaration(const TiXmlDeclaration& declaration)
{
    m_out += "<?xml ";
    const std::pair<const char*, const char*> parts[] = {{"version", declaration.Version()},
        {"encoding", declaration.Encoding()}, {"standalone", declaration.Standalone()}};
    for (const auto& [name, value] : parts) {
        if (value == nullptr || *value == '\0')
            continue;
        m_out.append(name).append("=\"");
        AppendEscaped(value, false);
        m_out += "\" ";
    }
    m_out += "?>";
}

void XmlOneLinePrinter::PrintText(const TiXmlText& text)
{
    if (PrintsAsCData(text)) {
        m_out.append("<![CDATA[").append(text.ValueStr()).append("]]>");
        return;
    }
    std::string run = text.ValueStr();
    if (&text != m_root)
        for (const TiXmlNode* next = text.NextSibling(); next != nullptr && IsPlainText(*next);
             next = next->NextSibling())
            run += next->ValueStr();
    if (IsBlankText(run))
        m_out.append("<![CDATA[").append(run).append("]]>");
    else
        AppendEscaped(run, true);
}

void XmlOneLinePrinter::AppendEscaped(const std::string& value, bool textContent)
{
    bool afterRawBlank = false;
    for (size_t i = 0; i < value.size();) {
        const char c = value[i];
        const int length = TiXmlBase::utf8ByteTable[static_cast<unsigned char>(c)];
        const bool blank = c == ' ';
        if (length > 1) {
            i += AppendMultiByte(value, i, static_cast<size_t>(length), textContent && i == 0);
        } else if (const char* entity = EntityFor(c)) {
            m_out += entity;
            ++i;
        } else if (static_cast<unsigned char>(c) < 32) {
            AppendReference(m_out, static_cast<unsigned char>(c));
            ++i;
        } else if (blank && textContent && (i == 0 || i + 1 == value.size() || afterRawBlank)) {
            // The parser drops blanks at either end of a text and condenses a run to one.
            AppendReference(m_out, ' ');
            ++i;
            afterRawBlank = false;
            continue;
        } else {
            m_out += c;
            ++i;
        }
        afterRawBlank = blank;
    }
}

size_t XmlOneLinePrinter::AppendMultiByte(const std::string& value, size_t index, size_t length, bool textStart)
{
    if (const unsigned mark = textStart ? KXTinyXml::SkippedMarkAt(value, index) : 0) {
        AppendReference(m_out, mark);
        return 3;
    }
    if (index + length > value.size() || value.find('\0', index + 1) < index + length) {
        m_out += kReplacementCharacter;
        return 1;
    }
    m_out.append(value, index, length);
    return length;
}
