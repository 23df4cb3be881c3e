/*
 * Checks the KXTinyXml helpers around TinyXML: look-up by name prefix, detaching children,
 * measuring nesting depth, parsing under a depth limit, printing, loading and judging names. The
 * depth tests give one text to the scanner and to TinyXML's own parser and hold the two answers
 * side by side. The parsing tests rest on that depth: a text nested too deeply is refused with an
 * empty document, and a failure shows both in the result and in the error kept by the document.
 * Trees are compared through TinyXML's compact print, in which an empty element appears as "<b
 * />".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tinyxml.h>

#include "Formats/KXTinyXml.h"
#include "Formats/XmlNestingScanner.h"
#include "support/TempDir.h"
#include "support/TinyXmlText.h"
#include "support/XmlTreeDepth.h"

namespace {

using korvex::test::NestedElements;
using korvex::test::TinyXmlPrinted;

using korvex::test::TempDir;
using korvex::test::WriteFile;
using korvex::test::XmlTreeDepth;

// The tree puts a text, <Items/> and two <Item> elements under one root, so the prefix "Item" fits
// all four, while "x" and <Other/> do not fit it.
class PrefixLookUp : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
        // m_root without checking it for null.
        ASSERT_TRUE(KXTinyXml::ParseText(m_document, "<r>Itemtext<Items/><Item id='1'/>x<Item id='2'/><Other/></r>",
            TIXML_ENCODING_UTF8));
        m_root = m_document.RootElement();
    }
    TiXmlDocument m_document;
    // Borrowed from m_document, which owns the whole tree; it must not be deleted or used after
    // the document is gone.
    TiXmlElement* m_root = nullptr;
};

TEST_F(PrefixLookUp, ChildrenAndSiblingsWhoseValueBeginsWithTheName)
{
    // A text node's value is its text, so it is found by FirstChild but not by
    // FirstChildElement.
    const TiXmlNode* text = KXTinyXml::FirstChild(m_root, "Item");
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->ToText(), nullptr);

    // <Items/> comes before the first <Item>, and "Item" is a prefix of its name, so it is the
    // first hit. An exact comparison would have given id 1 here.
    TiXmlElement* items = KXTinyXml::FirstChildElement(m_root, "Item");
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(items->Value(), "Items");

    // Starting from <Items/>, the search goes on to id 1 and then over the text "x" to id 2. The
    // start node itself is not a candidate, or the walk would stay where it is.
    TiXmlElement* first = KXTinyXml::NextSiblingElement(items, "Item");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Attribute("id"), "1");
    TiXmlElement* second = KXTinyXml::NextSiblingElement(first, "Item");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->Attribute("id"), "2");
    EXPECT_EQ(KXTinyXml::NextSiblingElement(second, "Item"), nullptr);

    // NextSibling sees the text "x" only when the name is a prefix of it.
    EXPECT_EQ(KXTinyXml::NextSibling(first, "x"), first->NextSibling());
    // The text "x" lies between the two elements but does not begin with "Item", so the search
    // passes it and ends at id 2.
    EXPECT_EQ(KXTinyXml::NextSibling(first, "Item"), second);

    // The empty name is a prefix of everything.
    EXPECT_EQ(KXTinyXml::FirstChild(m_root, ""), m_root->FirstChild());
    // "Oth" is enough to find <Other/>, which is the last child of the root.
    EXPECT_EQ(KXTinyXml::FirstChildElement(m_root, "Oth"), m_root->LastChild());
}

TEST_F(PrefixLookUp, NullNodeOrNameFindsNothing)
{
    const TiXmlNode* none = nullptr;
    EXPECT_EQ(KXTinyXml::FirstChild(none, "a"), nullptr);
    EXPECT_EQ(KXTinyXml::FirstChildElement(none, "a"), nullptr);
    EXPECT_EQ(KXTinyXml::NextSibling(none, "a"), nullptr);
    EXPECT_EQ(KXTinyXml::NextSiblingElement(none, "a"), nullptr);
    EXPECT_EQ(KXTinyXml::FirstChild(m_root, nullptr), nullptr);
    // The first child is the text and has element siblings after it, so the null result can come
    // only from the null name.
    EXPECT_EQ(KXTinyXml::NextSiblingElement(m_root->FirstChild(), nullptr), nullptr);
    EXPECT_EQ(KXTinyXml::FirstChildElement(m_root, "Missing"), nullptr);
}

// Runs the detach at both ends, in the middle and on an only child, because each place changes
// different links: the parent's first or last child, the neighbours, or both ends at once.
TEST(KXTinyXmlDetach, UnlinksFirstMiddleLastAndOnlyChildren)
{
    struct Case {
        const char* xml;
        int index;
        const char* remaining;
    };
    // The index counts the root's children from 0. With index 1 in <a/><b/><c/>, <b> is taken out
    // and <a> and <c> must become neighbours.
    const Case cases[] = {
        {"<r><a/><b/><c/></r>", 0, "<r><b /><c /></r>"},
        {"<r><a/><b/><c/></r>", 1, "<r><a /><c /></r>"},
        {"<r><a/><b/><c/></r>", 2, "<r><a /><b /></r>"},
        {"<r><a/></r>", 0, "<r />"},
    };
    for (const Case& c : cases) {
        TiXmlDocument document;
        ASSERT_TRUE(KXTinyXml::ParseText(document, c.xml, TIXML_ENCODING_UTF8));
        TiXmlElement* root = document.RootElement();
        TiXmlNode* child = root->FirstChild();
        for (int i = 0; i < c.index; ++i)
            child = child->NextSibling();
        // Detaching unlinks the node without deleting it, so the pointer taken before the call
        // stays usable afterwards.
        TiXmlNode* detached = KXTinyXml::DetachChild(*root, *child);
        // Fatal on purpose: the next lines read through the returned pointer and would crash on
        // null.
        ASSERT_EQ(detached, child) << c.xml;
        EXPECT_EQ(detached->Parent(), nullptr);
        EXPECT_EQ(detached->PreviousSibling(), nullptr);
        EXPECT_EQ(detached->NextSibling(), nullptr);
        EXPECT_EQ(TinyXmlPrinted(*root), c.remaining) << c.xml;
        // Walking backwards sees the same children.
        int backwards = 0;
        // Printing follows only the first-child and next-sibling links. Counting from the last
        // child tests the other chain, which a half-finished unlinking would leave wrong without
        // changing the printed text.
        for (const TiXmlNode* node = root->LastChild(); node != nullptr; node = node->PreviousSibling())
            ++backwards;
        int forwards = 0;
        for (const TiXmlNode* node = root->FirstChild(); node != nullptr; node = node->NextSibling())
            ++forwards;
        EXPECT_EQ(backwards, forwards) << c.xml;

        // The caller owns the detached node and may link it elsewhere.
        TiXmlElement other("o");
        // LinkEndChild hands the node to the new parent, which deletes it at the end of the round;
        // otherwise the test would leak it. TinyXML asserts that a node linked this way has no
        // other parent, so the detach must have cleared it.
        other.LinkEndChild(detached);
        EXPECT_EQ(detached->Parent(), &other);
    }
}

TEST(KXTinyXmlDetach, NodeOfAnotherParentStaysWhereItIs)
{
    TiXmlDocument document;
    ASSERT_TRUE(KXTinyXml::ParseText(document, "<r><a><b/></a><c/></r>", TIXML_ENCODING_UTF8));
    TiXmlElement* root = document.RootElement();
    // This is <b>, a child of <a> and so only a grandchild of the root. The helper must compare
    // the node's parent, since unlinking here would damage the lists of both elements.
    TiXmlNode* grandchild = root->FirstChild()->FirstChild();
    EXPECT_EQ(KXTinyXml::DetachChild(*root, *grandchild), nullptr);
    EXPECT_EQ(TinyXmlPrinted(*root), "<r><a><b /></a><c /></r>");
}

// The depth the scanner reports against the depth of the tree TinyXML builds. Where
// the parser stops at an error, the scanner may go on and report more.
TEST(KXTinyXmlNestingDepth, FollowsTheParserThroughEveryKindOfMarkup)
{
    // The column parsed is the depth of the tree that TinyXML leaves behind, and scanned is the
    // scanner's answer. They differ only in the last two rows, where the parser stops at an error,
    // and there the scanner reports the larger number.
    struct Case {
        std::string xml;
        int parsed;
        int scanned;
    };
    // In <?xml foo='a><b><c>'?><x/> the declaration ends inside the quotes, so <b>, <c> and <x/>
    // count 1, 2 and 3. In <a><b></a><c><d><e/></d></c> the answer 4 arises because </a> closes
    // one level whatever its name: <b> is at 2, the end tag leads back to 1, and <c>, <d> and <e/>
    // reach 2, 3 and 4.
    const Case cases[] = {
        {"", 0, 0},
        {"text only", 0, 0},
        {"<a/>", 1, 1},
        {"<a><b/><c><d/></c></a>", 3, 3},
        {"<a><!-- <b><c><d> --><e/></a>", 2, 2},
        {"<a><![CDATA[<b><c><d>]]><e/></a>", 2, 2},
        {"<a x='<b><c>' y=\"<d>\"><e/></a>", 2, 2},
        {"<a>/><b>/><c>/></c></b></a>", 3, 3},
        {"<a><?xml version='1.0'?><b/></a>", 2, 2},
        {"<a ><b\n\t/>< c/></a >", 2, 2},
        {"<a></a ><a><b></b  ></a>", 2, 2},
        {"<a x=1 y=2><b/></a>", 2, 2},
        // Declarations and unknown markup end at the first '>', quoted or not,
        // except inside the version, encoding and standalone values.
        {"<?xml version='>'?><a><b/></a>", 2, 2},
        {"<?xml foo='a><b><c>'?><x/>", 3, 3},
        {"<!DOCTYPE a [<!ENTITY x 'y'>]><a><b/></a>", 0, 0},
        // A character reference runs backwards from the first ';' to its 'x', so
        // TinyXML takes the markup in between for part of the reference.
        {"<a>&#x<b><c>x1;<d/></a>", 2, 2},
        {"<a>&#<b>;<c/></a>", 1, 1},
        // The parser stops at the first error.
        {"<a><b", 2, 2},
        {"<a><b></a><c><d><e/></d></c>", 2, 4},
        {"<a b='1' b='2'><c><d/></c></a>", 1, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KXTinyXml::NestingDepth(c.xml, TIXML_DEFAULT_ENCODING), c.scanned) << c.xml;
        TiXmlDocument document;
        // TinyXML is called directly, not through ParseText, so that a malformed text still leaves
        // the partly built tree to measure.
        document.Parse(c.xml.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        EXPECT_EQ(XmlTreeDepth(document), c.parsed) << c.xml;
    }
}

TEST(KXTinyXmlNestingDepth, FollowsMultiByteStepsOfUtf8Mode)
{
    // In UTF-8 mode a lead byte takes the bytes after it with it, '<' included.
    const std::string swallowed = "<a>\xC3<b/>\xC3<c/></a>";
    // 0xC3 announces a two-byte character, so it takes the '<' of <b/> and of <c/> with it. Both
    // tags become plain text and only <a> remains, depth 1. Legacy mode goes byte by byte and
    // finds the two elements inside <a>, depth 2.
    TiXmlDocument utf8;
    utf8.Parse(swallowed.c_str(), nullptr, TIXML_ENCODING_UTF8);
    EXPECT_EQ(XmlTreeDepth(utf8), 1);
    EXPECT_EQ(KXTinyXml::NestingDepth(swallowed, TIXML_ENCODING_UTF8), 1);
    EXPECT_EQ(KXTinyXml::NestingDepth(swallowed, TIXML_ENCODING_LEGACY), 2);

    // A byte-order mark selects UTF-8, and so does the declaration; the scanner
    // follows both choices a declaration may make and keeps the deeper.
    EXPECT_EQ(KXTinyXml::NestingDepth("\xEF\xBB\xBF" + swallowed, TIXML_DEFAULT_ENCODING), 1);
    const std::string declared = "<?xml version='1.0' encoding='UTF-8'?>" + swallowed;
    TiXmlDocument detected;
    detected.Parse(declared.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    EXPECT_EQ(XmlTreeDepth(detected), 1);
    // Read as UTF-8 the text has depth 1, read as legacy 2, and the scanner answers 2 although the
    // parser built 1. Overstating the depth can refuse a text, but understating it would let one
    // through that is too deep.
    EXPECT_EQ(KXTinyXml::NestingDepth(declared, TIXML_DEFAULT_ENCODING), 2);
}

TEST(KXTinyXmlNestingDepth, ReadsUpToTheFirstZeroByte)
{
    // The zero is added as a single character because a C string literal would end there. Read
    // past it, <c><d/></c> would bring the depth to 3, so the answer 2 shows that the scan
    // stopped.
    const std::string text = std::string("<a><b/>") + '\0' + "<c><d/></c></a>";
    EXPECT_EQ(KXTinyXml::NestingDepth(text, TIXML_ENCODING_UTF8), 2);
}

// A refusal needs no more than the first element too deep: the scan stops there
// and answers that element's depth; a text within the bound is scanned whole.
TEST(KXTinyXmlNestingDepth, ScanStopsAtTheFirstElementDeeperThanTheBound)
{
    // The nested elements are closed before <b> begins, so the tail reaches only depth 3 and the
    // deepest point remains 50.
    const std::string text = NestedElements("a", 50) + "<b><c><d/></c></b>";
    EXPECT_EQ(XmlNestingScanner::MaxDepth(text, TIXML_ENCODING_UTF8), 50);
    EXPECT_EQ(XmlNestingScanner::MaxDepth(text, TIXML_ENCODING_UTF8, 50), 50);
    // A bound of 10 is first broken by the eleventh element, so the answer is 11 and not the real
    // 50. A result above the bound therefore means only "too deep"; it is not the depth of the
    // text.
    EXPECT_EQ(XmlNestingScanner::MaxDepth(text, TIXML_ENCODING_UTF8, 10), 11);
    // Without an encoding, a declared text is read both ways; either stops alike.
    const std::string declared = "<?xml version='1.0'?>" + text;
    EXPECT_EQ(XmlNestingScanner::MaxDepth(declared, TIXML_DEFAULT_ENCODING), 50);
    EXPECT_EQ(XmlNestingScanner::MaxDepth(declared, TIXML_DEFAULT_ENCODING, 10), 11);
}

TEST(KXTinyXmlParseText, RefusesNestingBeyondTheLimitWithoutCrashing)
{
    TiXmlDocument deepest;
    // The limit itself is still allowed; only a depth above it is refused.
    EXPECT_TRUE(KXTinyXml::ParseText(deepest, NestedElements("a", KXTinyXml::kMaxNestingDepth), TIXML_ENCODING_UTF8));
    EXPECT_EQ(XmlTreeDepth(deepest), KXTinyXml::kMaxNestingDepth);

    // The first value tests the edge of the limit. The second is far deeper: TinyXML parses nested
    // elements by recursion, one level of calls for each, so a text like this must be refused
    // before the parser sees it.
    for (int depth : {KXTinyXml::kMaxNestingDepth + 1, 100000}) {
        TiXmlDocument document;
        EXPECT_FALSE(KXTinyXml::ParseText(document, NestedElements("a", depth), TIXML_ENCODING_UTF8)) << depth;
        // The refusal is reported with one of TinyXML's own errors, so callers that look only at
        // the document's error state notice it too. The missing first child shows that no part of
        // the tree was built.
        EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT) << depth;
        EXPECT_STREQ(document.ErrorDesc(), "Error parsing Element.") << depth;
        EXPECT_EQ(document.FirstChild(), nullptr) << depth;
    }
}

TEST(KXTinyXmlParseText, ReportsTinyXmlErrorsAndClearsThemOnSuccess)
{
    TiXmlDocument document;
    EXPECT_FALSE(KXTinyXml::ParseText(document, "", TIXML_ENCODING_UTF8));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    EXPECT_FALSE(KXTinyXml::ParseText(document, "<a><b></a>", TIXML_ENCODING_UTF8));
    EXPECT_TRUE(document.Error());

    TiXmlDocument fresh;
    EXPECT_TRUE(KXTinyXml::ParseText(fresh, "<a x='1'>text</a>", TIXML_ENCODING_UTF8));
    EXPECT_FALSE(fresh.Error());
    EXPECT_STREQ(fresh.RootElement()->GetText(), "text");
}

TEST(KXTinyXmlParseText, MalformedEndsOfTextAreErrors)
{
    // Texts that end inside a multi-byte character, a quoted value or a section.
    const char* texts[] = {"<a>\xF0", "<a x='\xE2", "<a x=\"", "<a><![CDATA[", "<a>&#x", "<a>&#12", "<a"};
    // 0xF0 announces a four-byte character and 0xE2 a three-byte one, but the text ends right
    // after them. A parser that trusted the lead byte would step over the terminating zero.
    for (const char* text : texts) {
        TiXmlDocument document;
        EXPECT_FALSE(KXTinyXml::ParseText(document, text, TIXML_ENCODING_UTF8)) << text;
    }
}

TEST(KXTinyXmlPrintIndented, WritesWhatTinyXmlWritesWithDeclarationsThatLoadAgain)
{
    TiXmlDocument plain;
    ASSERT_TRUE(KXTinyXml::ParseText(plain, "<?xml version='1.0' encoding='UTF-8'?><a x='1'><b>t</b><!--c--></a>",
        TIXML_ENCODING_UTF8));
    TiXmlPrinter printer;
    plain.Accept(&printer);
    // For an ordinary document the helper must give the same text as TinyXML's own printer with
    // its default indentation and line breaks.
    EXPECT_EQ(KXTinyXml::PrintIndented(plain), printer.Str());

    // Values read unquoted or escaped, which TinyXML's printer writes as they are.
    TiXmlDocument odd;
    ASSERT_TRUE(KXTinyXml::ParseText(odd, "<?xml version=1&#38; encoding='a\"&lt;b' ?><a/>", TIXML_ENCODING_UTF8));
    const std::string text = KXTinyXml::PrintIndented(odd);
    TiXmlDocument again;
    ASSERT_TRUE(KXTinyXml::ParseText(again, text, TIXML_ENCODING_UTF8)) << text;
    const TiXmlDeclaration* declaration = again.FirstChild()->ToDeclaration();
    ASSERT_NE(declaration, nullptr) << text;
    // The version is compared with what the first parse stored instead of a literal, so the test
    // asks only that printing and reading again keep it.
    EXPECT_STREQ(declaration->Version(), odd.FirstChild()->ToDeclaration()->Version());
    // The value holds a double quote and a '<'. Written unescaped between double quotes, it would
    // end after the "a" when read again.
    EXPECT_STREQ(declaration->Encoding(), "a\"<b");
    // Printing the reloaded document must give the same text, so escaping does not pile up from
    // one save to the next.
    EXPECT_EQ(KXTinyXml::PrintIndented(again), text);
}

TEST(KXTinyXmlLoadFile, ReadsTheFileWithLineEndsNormalised)
{
    TempDir folder;
    const std::string path = (folder / "crlf.xml").string();
    // CDATA keeps its white space, while TinyXML condenses it in ordinary text by default, so only
    // here do line ends stay visible. Both "\r\n" and the lone "\r" must come out as one "\n".
    WriteFile(path, "<?xml version=\"1.0\"?>\r\n<a><![CDATA[x\r\ny\rz]]></a>\r\n");
    TiXmlDocument document;
    ASSERT_TRUE(KXTinyXml::LoadFile(document, path));
    EXPECT_STREQ(document.Value(), path.c_str());
    EXPECT_STREQ(document.RootElement()->GetText(), "x\ny\nz");
}

TEST(KXTinyXmlLoadFile, FailuresCarryTinyXmlErrors)
{
    TempDir folder;
    WriteFile(folder / "empty.xml", "");
    // The explicit length keeps the leading zero byte in the file. Since reading stops at the
    // first zero, a file of five bytes counts as an empty document.
    WriteFile(folder / "zero.xml", std::string("\0<a/>", 5));
    WriteFile(folder / "deep.xml", NestedElements("a", KXTinyXml::kMaxNestingDepth + 1));
    struct Case {
        std::string path;
        int error;
    };
    // The folder itself is listed because on POSIX systems fopen may succeed on a folder and only
    // the reading fails; the caller must still get the error for a file that cannot be opened.
    const Case cases[] = {
        {(folder / "missing.xml").string(), TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {folder.Path().string(), TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {(folder / "empty.xml").string(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
        {(folder / "zero.xml").string(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
        {(folder / "deep.xml").string(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT},
    };
    for (const Case& c : cases) {
        TiXmlDocument document;
        EXPECT_FALSE(KXTinyXml::LoadFile(document, c.path)) << c.path;
        EXPECT_EQ(document.ErrorId(), c.error) << c.path;
    }
}

} // namespace

namespace {

TEST(KXTinyXmlParseDocument, OutcomesAndTheTextLeftUnread)
{
    struct Case {
        const char* text;
        int maxDepth;
        KXTinyXml::ParseOutcome outcome;
        int error;
        const char* unread;
    };
    // In "<a/> rest <b/>" parsing ends at the text after the root, and the unread part begins
    // after the blank, at "rest". Trailing blanks alone count as read. A text too deep carries the
    // general TIXML_ERROR here, whereas ParseText reports TIXML_ERROR_PARSING_ELEMENT.
    const Case cases[] = {
        {"<a><b/></a>", 2, KXTinyXml::ParseOutcome::Parsed, 0, ""},
        {"<a><b/></a>  ", 2, KXTinyXml::ParseOutcome::Parsed, 0, ""},
        {"<a/> rest <b/>", 2, KXTinyXml::ParseOutcome::Parsed, 0, "rest <b/>"},
        {"<a><b/></a>", 1, KXTinyXml::ParseOutcome::TooDeep, TiXmlBase::TIXML_ERROR, ""},
        {"<a><b></a>", 5, KXTinyXml::ParseOutcome::Malformed, TiXmlBase::TIXML_ERROR_READING_END_TAG, ""},
        {"", 5, KXTinyXml::ParseOutcome::Malformed, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, ""},
    };
    for (const Case& c : cases) {
        TiXmlDocument document;
        // Starts with a wrong value so that the test notices if an outcome, above all a failed
        // one, leaves the output untouched.
        std::string_view unread = "stale";
        EXPECT_EQ(KXTinyXml::ParseDocument(document, c.text, TIXML_ENCODING_UTF8, c.maxDepth, &unread), c.outcome)
            << c.text;
        EXPECT_EQ(document.ErrorId(), c.error) << c.text;
        EXPECT_EQ(unread, c.unread) << c.text;
    }
    TiXmlDocument refused;
    // The output for the unread text may be left out.
    EXPECT_EQ(KXTinyXml::ParseDocument(refused, NestedElements("a", 100000), TIXML_ENCODING_UTF8,
                  KXTinyXml::kMaxNestingDepth),
        KXTinyXml::ParseOutcome::TooDeep);
    EXPECT_EQ(refused.FirstChild(), nullptr);
}

TEST(KXTinyXmlParseElement, ParsesOneElementIntoADetachedElement)
{
    // The parsed element replaces the name "old". The blank before it is skipped, and <after/>
    // behind it does not spoil the outcome. The bound 2 just fits, with <new> at 1 and <c/> at 2.
    TiXmlElement element("old");
    EXPECT_EQ(KXTinyXml::ParseElement(element, " <new a='1'><c/>t</new><after/>", TIXML_ENCODING_UTF8, 2),
        KXTinyXml::ParseOutcome::Parsed);
    EXPECT_EQ(TinyXmlPrinted(element), "<new a=\"1\"><c />t</new>");

    TiXmlElement partial("p");
    EXPECT_EQ(KXTinyXml::ParseElement(partial, "<x><y/><z>", TIXML_ENCODING_UTF8, 5),
        KXTinyXml::ParseOutcome::Malformed);
    EXPECT_EQ(TinyXmlPrinted(partial), "<x><y /><z /></x>") << "what was built before the error stays";

    TiXmlElement deep("d");
    // Depth 3 is over the bound of 2, and unlike a malformed text this one leaves the element as
    // it was, still named "d" and without children.
    EXPECT_EQ(KXTinyXml::ParseElement(deep, NestedElements("a", 3), TIXML_ENCODING_UTF8, 2),
        KXTinyXml::ParseOutcome::TooDeep);
    EXPECT_EQ(TinyXmlPrinted(deep), "<d />");
    // Texts that start no element are refused before TinyXML's element parser,
    // which stops on an assertion for some of them.
    const std::vector<std::string> refused = {
        "text", "<", "< a/>", std::string("<\0a/>", 5), "  \xEF\xBB\xBF<", "<1/>", ""};
    for (const std::string& text : refused)
        EXPECT_EQ(KXTinyXml::ParseElement(deep, text, TIXML_ENCODING_UTF8, 2), KXTinyXml::ParseOutcome::Malformed);
    // The element that went through all the refusals can still take a good text. A byte-order mark
    // and the blank after it may stand before the tag.
    EXPECT_EQ(KXTinyXml::ParseElement(deep, "\xEF\xBB\xBF <_x/>", TIXML_ENCODING_UTF8, 2),
        KXTinyXml::ParseOutcome::Parsed);
    EXPECT_EQ(TinyXmlPrinted(deep), "<_x />");
}

TEST(KXTinyXmlNames, ReadableNamesAreTheOnesTheParserReadsBack)
{
    // The literals are split after the hex escapes because an escape takes in all hex digits that
    // follow, and the "b" and "e" of "ber" are such digits.
    for (const char* name : {"a", "_", "A1", "a-b", "a.b", "a:b", "\xC3\x9C" "ber", "x\xE2\x82\xAC"}) {
        EXPECT_TRUE(KXTinyXml::IsReadableName(name)) << name;
        TiXmlDocument document;
        // The same name serves as element and as attribute, so it has to be readable in both
        // places.
        const std::string text = std::string("<") + name + " " + name + "='v'/>";
        EXPECT_TRUE(KXTinyXml::ParseText(document, text, TIXML_ENCODING_UTF8)) << text;
        EXPECT_EQ(document.RootElement()->ValueStr(), name);
    }
    // The parser skips a byte-order mark, U+FFFE and U+FFFF before a name as it
    // skips blanks: a name that begins with one reads back without it.
    for (const char* name : {"", "1a", "-a", ".a", ":a", "a b", "a<", "a>", "a/", "a=", "a'", "a\"", "a&", "\x7F",
             "\xEF\xBB\xBF" "a", "\xEF\xBF\xBE" "a", "\xEF\xBF\xBF\xC3\xBF"})
        EXPECT_FALSE(KXTinyXml::IsReadableName(name)) << name;
    // Inside a name they are letters like any other.
    EXPECT_TRUE(KXTinyXml::IsReadableName("a\xEF\xBF\xBF"));
    // The length 3 keeps the zero byte inside the view. A plain literal would end before it and
    // leave "a", which is a readable name.
    EXPECT_FALSE(KXTinyXml::IsReadableName(std::string_view("a\0b", 3)));
}

} // namespace
