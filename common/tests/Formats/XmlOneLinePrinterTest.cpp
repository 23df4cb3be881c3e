/*
 * Compares one-line XML output with TinyXML's own printing where that text reads back unchanged,
 * and with exact expected strings where it would not. The trees are either parsed from text or
 * built node by node, which allows values that parsing would have altered. In the built cases the
 * output is also parsed and printed again and must come out identical, so nothing may be lost on
 * the way.
 */
#include <gtest/gtest.h>

#include <string>

#include <tinyxml.h>

#include "Formats/KXTinyXml.h"
#include "Formats/XmlOneLinePrinter.h"
#include "support/TinyXmlText.h"

namespace {

using korvex::test::TinyXmlPrinted;

// A caller compares the result with its input: equality means the printed form survives a round
// trip. A parse error is recorded as a failure, but printing still goes ahead.
std::string Reprinted(const std::string& text)
{
    TiXmlDocument document;
    EXPECT_TRUE(KXTinyXml::ParseText(document, text, TIXML_ENCODING_UTF8)) << text;
    return XmlOneLinePrinter::Print(document);
}

TEST(XmlOneLinePrinter, PrintsAsTinyXmlDoesWhereTinyXmlReadsItsTextBack)
{
    // In the fourth text "&amp;#x41;" stands for the literal characters &#x41;. If the ampersand
    // were printed bare, reading it back would give "A".
    const char* texts[] = {
        "<a/>",
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><!-- note --><a x='1' y=\"it's\"><b>t</b>text<c/></a>",
        "<a><![CDATA[<raw> & ]]>after</a>",
        "<a>&amp;#x41; &lt;&gt;&quot;&apos; Žluť kůň\xF0\x9F\x98\x80</a>",
        "<a q='say \"hi\"'/>",
        "<!DOCTYPE a><a><?pi stuff?></a>",
        "<a>one two three</a>",
    };
    for (const char* text : texts) {
        TiXmlDocument document;
        ASSERT_TRUE(KXTinyXml::ParseText(document, text, TIXML_ENCODING_UTF8)) << text;
        EXPECT_EQ(XmlOneLinePrinter::Print(document), TinyXmlPrinted(document)) << text;
        // The root is also printed by itself, without the declaration, comment or doctype around
        // it.
        EXPECT_EQ(XmlOneLinePrinter::Print(*document.RootElement()), TinyXmlPrinted(*document.RootElement())) << text;
    }
}

TEST(XmlOneLinePrinter, TextThatTinyXmlWouldReadBackDifferentlyPrintsSoThatItReadsBack)
{
    // The value is a std::string so that it can carry a zero byte, which would end a C string.
    struct Case {
        const char* name;
        std::string value;
        const char* printed;
    };
    // TinyXML condenses runs of white space and trims the ends, so in "a  b" the first blank stays
    // and the second becomes a reference. Blank text is dropped even when written as references,
    // hence the CDATA. A UTF-8 lead byte claims the bytes after it: \xE2 takes "<b" along
    // unescaped, but with too few bytes left it would swallow the closing tag, so U+FFFD replaces
    // it.
    const Case cases[] = {
        {"a leading blank", " x", "<a>&#x20;x</a>"},
        {"a trailing blank", "x ", "<a>x&#x20;</a>"},
        {"two blanks", "a  b", "<a>a &#x20;b</a>"},
        {"only a blank", " ", "<a><![CDATA[ ]]></a>"},
        {"only white space", "\t\r\n", "<a><![CDATA[\t\r\n]]></a>"},
        {"control characters", "a\tb\nc\r", "<a>a&#x09;b&#x0A;c&#x0D;</a>"},
        {"a byte-order mark first", "\xEF\xBB\xBFx\xEF\xBB\xBF", "<a>&#xFEFF;x\xEF\xBB\xBF</a>"},
        {"a non-character first", "\xEF\xBF\xBEx", "<a>&#xFFFE;x</a>"},
        {"a lead byte takes its bytes", "\xE2<b", "<a>\xE2<b</a>"},
        {"a lead byte at the end", "x\xE2\x82", "<a>x\xEF\xBF\xBD\x82</a>"},
        {"a lead byte before a zero", std::string("\xC3\0y", 3), "<a>\xEF\xBF\xBD&#x00;y</a>"},
        {"an ampersand", "&#xZ;", "<a>&amp;#xZ;</a>"},
    };
    for (const Case& c : cases) {
        TiXmlDocument document;
        // `LinkEndChild` hands the new node to its parent, which deletes it, so the document frees
        // the whole tree.
        TiXmlElement* element = document.LinkEndChild(new TiXmlElement("a"))->ToElement();
        element->LinkEndChild(new TiXmlText(c.value));
        const std::string printed = XmlOneLinePrinter::Print(document);
        EXPECT_EQ(printed, c.printed) << c.name;
        EXPECT_EQ(Reprinted(printed), printed) << c.name;
    }
}

TEST(XmlOneLinePrinter, TextsThatFollowEachOtherPrintAsTheOneTextTheyBecome)
{
    TiXmlDocument document;
    TiXmlElement* element = document.LinkEndChild(new TiXmlElement("a"))->ToElement();
    // The two texts join as "x  y", so the blank opening the second one is the second of a run and
    // needs a reference, although neither text has two blanks itself.
    element->LinkEndChild(new TiXmlText("x "));
    element->LinkEndChild(new TiXmlText(" y"));
    element->LinkEndChild(new TiXmlElement("b"));
    element->LinkEndChild(new TiXmlText(""));
    TiXmlElement* empty = document.LinkEndChild(new TiXmlElement("e"))->ToElement();
    // Empty texts print nothing and do not count as content, so the element still closes itself as
    // `<e />`.
    empty->LinkEndChild(new TiXmlText(""));
    empty->LinkEndChild(new TiXmlText(""));
    const std::string printed = XmlOneLinePrinter::Print(document);
    EXPECT_EQ(printed, "<a>x &#x20;y<b /></a><e />");
    EXPECT_EQ(Reprinted(printed), printed);
}

TEST(XmlOneLinePrinter, CDataAndDeclarationsThatCannotStandAsTheyAreAreEscaped)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1\"0", "&#xZ;", ""));
    TiXmlElement* element = document.LinkEndChild(new TiXmlElement("a"))->ToElement();
    // "]]>" would end a CDATA section early, so this value is printed as ordinary escaped text
    // instead.
    auto* cdata = new TiXmlText("x]]>y");
    cdata->SetCDATA(true);
    element->LinkEndChild(cdata);
    // Unlike in element text, the outer blanks of an attribute value can stay as they are; the tab
    // is what needs a reference.
    element->SetAttribute("v", " keep\tblanks ");
    const std::string printed = XmlOneLinePrinter::Print(document);
    EXPECT_EQ(printed, "<?xml version=\"1&quot;0\" encoding=\"&amp;#xZ;\" ?><a v=\" keep&#x09;blanks \">x]]&gt;y</a>");
    EXPECT_EQ(Reprinted(printed), printed);
}

} // namespace
