/*
 * Checks an XML helper class on TinyXML trees: loading from disk, lookups by tag name, attribute
 * and text access, and a numeric dump on standard output. The lookup tests run on a small tree
 * that the fixture parses afresh before each of them; the load tests write their own files into a
 * temporary folder. Found nodes are compared by their id attributes, so that both the choice of
 * nodes and their order show in the expected lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tinyxml.h>

#include "Formats/CXMLParser.h"
#include "Formats/KXTinyXml.h"
#include "Library/utils.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedDecimalCommaLocale.h"
#include "support/TempDir.h"

namespace {

using korvex::test::ScopedConfigFile;
using korvex::test::TempDir;
using korvex::test::WriteFile;

std::wstring WideFile(const std::filesystem::path& path)
{
    return CUtils::StringUTF8ToWstring(path.string());
}

// The tree holds names that differ from "item" by case (Item) or by length (items), and ids 2 and
// 5 below other elements. A lookup that compares prefixes, ignores case or stops at the first
// level therefore gives a different id list.
class Loaded : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use m_root without a null check. The document owns the node.
        ASSERT_TRUE(KXTinyXml::ParseText(m_document,
            "<root><item id='1' Name='a'><item id='2'/><other/>text</item><Item id='3'/><items/>"
            "<item id='4'><deep><item id='5'/></deep></item></root>",
            TIXML_ENCODING_UTF8));
        m_root = m_document.RootElement();
    }
    TiXmlDocument m_document;
    TiXmlElement* m_root = nullptr;
};

// The nodes must be elements, because ToElement() gives null for a text node and is dereferenced
// here. An element without an id becomes "-", as a std::string must not be built from a null
// pointer.
std::vector<std::string> Ids(const std::vector<TiXmlNode*>& nodes)
{
    std::vector<std::string> ids;
    for (const TiXmlNode* node : nodes)
        ids.push_back(node->ToElement()->Attribute("id") ? node->ToElement()->Attribute("id") : "-");
    return ids;
}

TEST(CXMLParserParse, MissingFileLogsTwoLinesThenAValidFileLoads)
{
    ScopedConfigFile config("consoleLog=2\r\nfileLog=0");
    TempDir folder;
    const std::string missing = (folder / "missing.xml").string();
    CXMLParser parser;
    EXPECT_EQ(parser.Parse(WideFile(missing)), nullptr);
    // Both messages are searched for in one snapshot of the console text, so other output around
    // them does not matter.
    const std::wstring console = CKXLogger::GetConsoleText();
    EXPECT_NE(console.find(L"Failed to load file \"" + WideFile(missing) + L"\"\n"), std::wstring::npos) << console;
    EXPECT_NE(console.find(L"ERROR CXMLParser::Parse failed to load file: \"" + WideFile(missing) +
                  L"\", err: 2, msg: Failed to open file"),
        std::wstring::npos)
        << console;

    // Paths are file-system paths: any character, and '\' as a separator.
    WriteFile(folder / "výkres č.xml", "<a><b>x</b></a>");
    TiXmlDocument* document = parser.Parse(folder.Path().wstring() + L"\\výkres č.xml");
    ASSERT_NE(document, nullptr);
    EXPECT_STREQ(document->RootElement()->Value(), "a");
    // The path went in with a backslash before the file name, but the document's value has the
    // native separator.
    EXPECT_STREQ(document->Value(), (folder / "výkres č.xml").c_str());
}

TEST(CXMLParserParse, EachParseReplacesTheDocument)
{
    TempDir folder;
    WriteFile(folder / "one.xml", "<one/>");
    WriteFile(folder / "bad.xml", "<two><unclosed></two>");
    CXMLParser parser;
    TiXmlDocument* first = parser.Parse(WideFile(folder / "one.xml"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(parser.Parse(WideFile(folder / "bad.xml")), nullptr);
    // The same parser loads again after a failure, so the mismatched tag in bad.xml leaves no
    // error state behind. The pointer from the first call is not used after the later calls have
    // replaced its document.
    TiXmlDocument* again = parser.Parse(WideFile(folder / "one.xml"));
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->RootElement()->Value(), "one");
}

TEST_F(Loaded, FindChildByTagNameComparesWholeValues)
{
    struct Case {
        const char* name;
        bool ignoreCase;
        const char* id;
    };
    // A null id means that no match is expected; "-" means a match without an id. ITEM with case
    // ignored finds id 1 and not 3, because the first match in document order wins.
    const Case cases[] = {
        {"item", false, "1"},
        {"Item", false, "3"},
        {"ITEM", true, "1"},
        {"ITEM", false, nullptr},
        {"ite", false, nullptr},
        {"items", false, "-"},
    };
    for (const Case& c : cases) {
        TiXmlNode* found = CXMLParser::FindChildByTagName(*m_root, c.name, c.ignoreCase);
        if (c.id == nullptr) {
            EXPECT_EQ(found, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(Ids({found}).front(), c.id) << c.name;
    }
    // Text nodes are compared by their text.
    TiXmlNode* text = CXMLParser::FindChildByTagName(*m_root->FirstChildElement("item"), "text", false);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->ToText(), nullptr);
}

TEST_F(Loaded, FindNodesByTagNameWalksTheSubtreeInDocumentOrder)
{
    std::vector<TiXmlNode*> found;
    EXPECT_EQ(CXMLParser::FindNodesByTagName(m_root, "item", found), 0);
    // Id 2 comes before 4 because the walk goes down into an element before it moves on to the
    // next sibling. Id 3 is absent because Item differs in case.
    EXPECT_EQ(Ids(found), (std::vector<std::string>{"1", "2", "4", "5"}));

    found.clear();
    // The start node takes part in the search: id 1 is in the result beside its child 2.
    CXMLParser::FindNodesByTagName(m_root->FirstChildElement("item"), "item", found);
    EXPECT_EQ(Ids(found), (std::vector<std::string>{"1", "2"}));

    found.clear();
    CXMLParser::FindNodesByTagName(nullptr, "item", found);
    EXPECT_TRUE(found.empty());
}

TEST_F(Loaded, SiblingsAreTheOtherChildrenOfTheParent)
{
    TiXmlNode* first = m_root->FirstChildElement("item");
    std::vector<TiXmlNode*> found;
    EXPECT_EQ(CXMLParser::FindSiblingElementsByTagName(first, "item", found), 0);
    // The start node is left out, id 2 is its child and id 5 lies deeper, which leaves 4.
    EXPECT_EQ(Ids(found), (std::vector<std::string>{"4"}));
    EXPECT_EQ(CXMLParser::FindFirstSiblingByTagName(first, "Item"), m_root->FirstChildElement("Item"));
    EXPECT_EQ(CXMLParser::FindFirstSiblingByTagName(first, "none"), nullptr);
    EXPECT_EQ(CXMLParser::FindFirstSiblingByTagName(nullptr, "item"), nullptr);

    // Without a parent there are no siblings, and the node is not returned as its own sibling.
    TiXmlElement orphan("item");
    found.clear();
    CXMLParser::FindSiblingElementsByTagName(&orphan, "item", found);
    EXPECT_TRUE(found.empty());
}

TEST_F(Loaded, NamedAttributesAndNodeTexts)
{
    TiXmlElement* item = m_root->FirstChildElement("item");
    ASSERT_NE(CXMLParser::GetNamedAttribute(item, "Name", false), nullptr);
    EXPECT_EQ(CXMLParser::GetNamedAttribute(item, "name", false), nullptr);
    EXPECT_STREQ(CXMLParser::GetNamedAttribute(item, "NAME", true)->Value(), "a");
    EXPECT_EQ(CXMLParser::GetNamedAttribute(nullptr, "id", false), nullptr);

    TiXmlElement text("t");
    // LinkEndChild takes ownership of the new text node, which is freed together with the element.
    text.LinkEndChild(new TiXmlText("value"));
    EXPECT_STREQ(CXMLParser::GetNodeTextValue(&text, "default"), "value");
    // The first child of item is an element, so item has no text of its own.
    EXPECT_STREQ(CXMLParser::GetNodeTextValue(item, "default"), "default");
    // The last child of item is the text node itself. It has no child to take a text from, so the
    // default comes back.
    EXPECT_STREQ(CXMLParser::GetNodeTextValue(item->LastChild(), "default"), "default");
    EXPECT_STREQ(CXMLParser::GetNodeTextValue(nullptr, "default"), "default");
    // A null default turns into an empty string, so the result can be compared as a string even
    // then.
    EXPECT_STREQ(CXMLParser::GetNodeTextValue(nullptr, nullptr), "");
}

TEST(CXMLParser, IsBlankCharTakesCarriageReturnUnlikeTheTextUtilities)
{
    for (char c : {' ', '\t', '\n', '\r'})
        EXPECT_TRUE(CXMLParser::IsBlankChar(c)) << int(c);
    for (char c : {'\v', '\f', 'a', '\0'})
        EXPECT_FALSE(CXMLParser::IsBlankChar(c)) << int(c);
    EXPECT_FALSE(CUtils::IsBlankChar(L'\r'));
}

TEST(CXMLParser, AttributeDiagnosticsReadNumbersInTheCLocale)
{
    korvex::test::ScopedDecimalCommaLocale commaLocale;
    TiXmlDocument document;
    ASSERT_TRUE(KXTinyXml::ParseText(document, "<a i='12' d='2.25' w='x'><b n='-3'/></a>", TIXML_ENCODING_UTF8));
    testing::internal::CaptureStdout();
    EXPECT_EQ(CXMLParser::GetAttributes(document.RootElement()), 3);
    // Three attributes are counted although w='x' prints nothing. 2.25 gives the integer 2 and,
    // with one decimal, 2.2; reading it by the comma locale would stop at the point and lose the
    // fraction.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " int=12 d=12.0 int=2 d=2.2");

    testing::internal::CaptureStdout();
    // Starting at the document, the walk reaches a and then its child b, so the output for -3
    // follows that for a.
    CXMLParser::ProcessNode(&document);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " int=12 d=12.0 int=2 d=2.2 int=-3 d=-3.0");
    EXPECT_EQ(CXMLParser::GetAttributes(nullptr), 0);
}

} // namespace
