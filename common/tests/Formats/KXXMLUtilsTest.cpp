/*
 * Checks the KXXMLUtils helpers that read and change TinyXML trees: exact look-up by name, typed
 * readers with defaults, writers, copying and moving of subtrees, and making element names. Most
 * tests parse a short text into an Xml object, call a helper on its root and compare a value or
 * the printed tree. Number tests run under a decimal comma locale, because neither reading nor
 * writing may depend on the locale set. The tree tests also cover a source and a target that lie
 * inside each other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <tinyxml.h>

#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "Diagnostics/exceptions.h"
#include "support/ScopedDecimalCommaLocale.h"
#include "support/TinyXmlText.h"

namespace {

using korvex::test::TinyXmlPrinted;

// A document parsed from text, with its root element.
class Xml {
public:
    // GoogleTest's fatal checks cannot be used in a constructor, so a text that fails to parse is
    // recorded as a failure and the test goes on, possibly with a null Root().
    explicit Xml(const char* text)
    {
        EXPECT_TRUE(KXTinyXml::ParseText(m_document, text, TIXML_ENCODING_UTF8)) << text;
    }
    TiXmlDocument& Document() { return m_document; }
    // Borrowed from the document held here, so it is valid only as long as this object lives.
    TiXmlElement* Root() { return m_document.RootElement(); }
    std::string Text() const { return TinyXmlPrinted(m_document); }

private:
    TiXmlDocument m_document;
};

// Turns a missing element into the text "(none)", so look-ups that find nothing can be compared
// like the others. An element without the attribute gives null, which EXPECT_STREQ accepts.
const char* Id(const TiXmlElement* element)
{
    return element != nullptr ? element->Attribute("id") : "(none)";
}

TEST(KXXMLUtilsLookUp, NamesMatchExactlyNotByPrefix)
{
    // <Items> stands first and begins with "Item", and <item> differs only in case. Neither may
    // match, unlike in the prefix look-up of KXTinyXml.
    Xml xml("<r><Items id='0'/><Item id='1'/><item id='x'/><Itemx id='y'/><Item id='2'/></r>");
    TiXmlElement* root = xml.Root();
    EXPECT_STREQ(Id(KXXMLUtils::FirstChildElement(root, "Item")), "1");
    EXPECT_STREQ(Id(KXXMLUtils::NextSiblingElement(KXXMLUtils::FirstChildElement(root, "Item"), "Item")), "2");
    EXPECT_EQ(KXXMLUtils::FirstChildElement(root, "Ite"), nullptr);
    EXPECT_EQ(KXXMLUtils::FirstChildElement(static_cast<TiXmlNode*>(nullptr), "Item"), nullptr);
    EXPECT_EQ(KXXMLUtils::CountChildElementsByName(root, "Item"), 2);
    EXPECT_EQ(KXXMLUtils::CountChildElementsByName(root, "Items"), 1);
    EXPECT_EQ(KXXMLUtils::CountChildElementsByName(root, "It"), 0);

    struct Case {
        int index;
        const char* id;
    };
    // A negative index is taken as 0, so -5 finds id 1. Two elements match, so index 2 is the
    // first one past the end and gives null.
    for (const Case& c : {Case{-5, "1"}, Case{0, "1"}, Case{1, "2"}, Case{2, "(none)"}})
        EXPECT_STREQ(Id(KXXMLUtils::FindChildElementByName(static_cast<const TiXmlNode*>(root), "Item", c.index)),
            c.id)
            << c.index;
}

TEST(KXXMLUtilsLookUp, CountOnADocumentIsZero)
{
    Xml xml("<Item><Item/></Item>");
    // The document does have an <Item> child, its root, but counting works only below an element
    // and gives 0 here.
    EXPECT_EQ(KXXMLUtils::CountChildElementsByName(&xml.Document(), "Item"), 0);
    EXPECT_EQ(KXXMLUtils::CountChildElementsByName(xml.Root(), "Item"), 1);
    EXPECT_EQ(KXXMLUtils::CountChildElementsByName(nullptr, "Item"), 0);
}

TEST(KXXMLUtilsLookUp, FindWithCreateAppendsOneElement)
{
    Xml xml("<r><Item id='1'/><Item id='2'/></r>");
    EXPECT_EQ(KXXMLUtils::FindChildElementByName(xml.Root(), "Item", 2, false), nullptr);
    // Index 5 is far past the two existing elements, yet only one is appended, so the new element
    // ends up at index 2. Callers cannot rely on finding it again under the index they asked for.
    TiXmlElement* created = KXXMLUtils::FindChildElementByName(xml.Root(), "Item", 5, true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created, xml.Root()->LastChild());
    EXPECT_EQ(xml.Text(), "<r><Item id=\"1\" /><Item id=\"2\" /><Item /></r>");
    // An element that exists is returned even with the create flag set, and no other is added.
    EXPECT_STREQ(Id(KXXMLUtils::FindChildElementByName(xml.Root(), "Item", 1, true)), "2");
    EXPECT_EQ(KXXMLUtils::FindChildElementByName(nullptr, "Item", 0, true), nullptr);

    // With the create flag an empty or null name throws instead of giving null, since no element
    // could be made from it.
    for (const char* name : {"", static_cast<const char*>(nullptr)}) {
        try {
            KXXMLUtils::FindChildElementByName(xml.Root(), name, 0, true);
            ADD_FAILURE() << "no exception";
        } catch (const KXException& error) {
            EXPECT_STREQ(error.what(), "XML Element with empty name is invalid");
        }
    }
    // Two from the text and one created above: the calls that threw added nothing.
    EXPECT_EQ(KXXMLUtils::CountChildElementsByName(xml.Root(), "Item"), 3);
}

TEST(KXXMLUtilsLookUp, ByNameAndAttributeValue)
{
    Xml xml("<r><Pset name='B' id='1'/><Psets name='A' id='2'/><Pset id='3'/><Pset name='A' id='4'/></r>");
    // Id 2 has the right value but is a <Psets>, and id 3 has no such attribute, so the search
    // goes on to id 4.
    EXPECT_STREQ(Id(KXXMLUtils::FindChildElementByNameAndAttribute(xml.Root(), "Pset", "name", "A")), "4");
    EXPECT_STREQ(Id(KXXMLUtils::FindChildElementByNameAndAttribute(xml.Root(), "Pset", "name", "B")), "1");
    EXPECT_EQ(KXXMLUtils::FindChildElementByNameAndAttribute(xml.Root(), "Pset", "name", "a"), nullptr);
    EXPECT_EQ(KXXMLUtils::FindChildElementByNameAndAttribute(xml.Root(), "Pset", "name", nullptr), nullptr);
    EXPECT_EQ(KXXMLUtils::FindChildElementByNameAndAttribute(nullptr, "Pset", "name", "A"), nullptr);
}

TEST(KXXMLUtilsLookUp, NewAndRemove)
{
    Xml xml("<r><a id='1'/><ab/><a id='2'><a/></a>text<a id='3'/></r>");
    // Removes all three matching children at once, the one with content together with its subtree.
    // The result says whether anything was removed, so the second call gives false.
    EXPECT_TRUE(KXXMLUtils::RemoveChildElementsByName(xml.Root(), "a"));
    EXPECT_EQ(xml.Text(), "<r><ab />text</r>");
    EXPECT_FALSE(KXXMLUtils::RemoveChildElementsByName(xml.Root(), "a"));
    EXPECT_FALSE(KXXMLUtils::RemoveChildElementsByName(nullptr, "a"));

    TiXmlElement* added = KXXMLUtils::NewChildElementByName(*xml.Root(), "new");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(xml.Text(), "<r><ab />text<new /></r>");
    // Here a null name gives null, whereas FindChildElementByName with the create flag throws.
    EXPECT_EQ(KXXMLUtils::NewChildElementByName(*xml.Root(), nullptr), nullptr);
}

TEST(KXXMLUtilsReaders, AttributeValuesWithDefaults)
{
    // Attribute names differ by case, so t, T and Tr are separate attributes with separate values.
    Xml xml("<e one='1' t='true' T='TRUE' Tr='True' yes='yes' zero='0' empty='' max='2147483647' min='-2147483648'"
            " edge='2147483646' low='-2147483647' big='9000000000' comma='1,5' point='2.5'"
            " both='1,000.5' word='abc' spaced=' 42'/>");
    const TiXmlElement* e = xml.Root();
    struct BoolCase {
        const char* name;
        bool defaultValue;
        bool expected;
    };
    // "1" and the three spellings of "true" count as true. Other values that are present, even
    // "yes" and the empty text, are false whatever the default; the default is used only when the
    // attribute is missing.
    const BoolCase bools[] = {
        {"one", false, true}, {"t", false, true}, {"T", false, true}, {"Tr", false, true},
        {"yes", true, false}, {"zero", true, false}, {"empty", true, false}, {"missing", true, true},
        {"missing", false, false},
    };
    for (const BoolCase& c : bools)
        EXPECT_EQ(KXXMLUtils::GetAttributeBoolValue(e, c.name, c.defaultValue), c.expected) << c.name;
    EXPECT_TRUE(KXXMLUtils::GetAttributeBoolValue(nullptr, "one", true));

    struct IntCase {
        const char* name;
        int expected;
    };
    // The two ends of the int range give the default, just like 9000000000, which lies beyond it;
    // the outermost values accepted are 2147483646 and -2147483647. Reading stops at the first
    // character that does not belong, so "1,5" gives 1.
    const IntCase ints[] = {
        {"one", 1}, {"max", -7}, {"min", -7}, {"edge", 2147483646}, {"low", -2147483647}, {"big", -7},
        {"word", -7}, {"missing", -7}, {"comma", 1}, {"spaced", 42},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(KXXMLUtils::GetAttributeIntValue(e, c.name, -7), c.expected) << c.name;
    EXPECT_EQ(KXXMLUtils::GetAttributeLongValue(e, "big", -7), 9000000000LL);
    // The long reader accepts the value that the int reader turns into its default.
    EXPECT_EQ(KXXMLUtils::GetAttributeLongValue(e, "max", -7), 2147483647LL);
    EXPECT_EQ(KXXMLUtils::GetAttributeLongValue(nullptr, "big", -7), -7);

    korvex::test::ScopedDecimalCommaLocale commaLocale;
    struct DoubleCase {
        const char* name;
        double expected;
    };
    // Comma and point are both read as the decimal sign, even under the comma locale. A value with
    // both, such as "1,000.5", is not taken for a number with a thousands separator and gives the
    // default.
    const DoubleCase doubles[] = {
        {"comma", 1.5}, {"point", 2.5}, {"one", 1.0}, {"word", -0.5}, {"missing", -0.5}, {"both", -0.5},
    };
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(KXXMLUtils::GetAttributeDoubleValue(e, c.name, -0.5), c.expected) << c.name;
}

TEST(KXXMLUtilsReaders, ElementTextsWithDefaults)
{
    Xml xml("<r><i>4294967297</i><n>-12</n><d>3,25</d><w>abc</w><c><x>5</x></c><e/><u>Čáp ☃</u></r>");
    const TiXmlElement* r = xml.Root();
    auto child = [&](const char* name) { return r->FirstChildElement(name); };
    // 4294967297 is 2^32 + 1, and the result 1 is what its low 32 bits hold. The attribute reader
    // differs: a number too large gives its default.
    EXPECT_EQ(KXXMLUtils::GetElementIntValue(child("i"), -1), 1);
    EXPECT_EQ(KXXMLUtils::GetElementIntValue(child("n"), -1), -12);
    EXPECT_EQ(KXXMLUtils::GetElementIntValue(child("w"), -1), -1);
    // The 5 belongs to the inner <x>. Text of nested elements is not used, so <c> counts as having
    // no number.
    EXPECT_EQ(KXXMLUtils::GetElementIntValue(child("c"), -1), -1);
    EXPECT_EQ(KXXMLUtils::GetElementIntValue(nullptr, -1), -1);
    EXPECT_EQ(KXXMLUtils::GetElementLongValue(child("i"), -1), 4294967297LL);
    EXPECT_EQ(KXXMLUtils::GetElementLongValue(child("e"), -1), -1);
    EXPECT_EQ(KXXMLUtils::GetElementDoubleValue(child("d"), -1), 3.25);
    EXPECT_EQ(KXXMLUtils::GetElementDoubleValue(child("w"), -1), -1);

    // Without text the result is empty; only a null element gives the default.
    EXPECT_EQ(KXXMLUtils::GetElementTextValue(child("c"), "default"), "");
    EXPECT_EQ(KXXMLUtils::GetElementTextValue(child("e"), "default"), "");
    EXPECT_EQ(KXXMLUtils::GetElementTextValue(nullptr, "default"), "default");
    EXPECT_EQ(KXXMLUtils::GetElementTextValue(child("u"), ""), "Čáp ☃");
    EXPECT_EQ(KXXMLUtils::GetElementValue(child("u"), L""), L"Čáp ☃");
    EXPECT_EQ(KXXMLUtils::GetElementValue(child("c"), L"default"), L"");
    EXPECT_EQ(KXXMLUtils::GetElementValue(nullptr, L"default"), L"default");
    EXPECT_EQ(KXXMLUtils::Utf8ToWchar(nullptr), L"");
    EXPECT_EQ(KXXMLUtils::WcharToUtf8(L"Čáp"), "Čáp");
}

TEST(KXXMLUtilsWriters, SetElementTextChangesOnlyWhatDiffers)
{
    Xml xml("<r><a>same</a><b><x/>old</b><c><![CDATA[kept]]></c><d/></r>");
    TiXmlElement* r = xml.Root();
    const std::string before = xml.Text();
    // The text is equal, so nothing happens although CDATA is asked for: the mark alone is no
    // difference.
    EXPECT_FALSE(KXXMLUtils::SetElementText(r->FirstChildElement("a"), "same", true));
    EXPECT_EQ(xml.Text(), before);

    // The first text child is changed even when it is not the first child.
    EXPECT_TRUE(KXXMLUtils::SetElementText(r->FirstChildElement("b"), "new", false));
    // A CDATA mark stays when the text is set without one.
    EXPECT_TRUE(KXXMLUtils::SetElementText(r->FirstChildElement("c"), "changed", false));
    // <d/> has no text child yet, so one is added. The CDATA mark lets "<raw>" be printed without
    // escaping.
    EXPECT_TRUE(KXXMLUtils::SetElementText(r->FirstChildElement("d"), "<raw>", true));
    // Now the text differs, so the CDATA mark asked for is applied along with it.
    EXPECT_TRUE(KXXMLUtils::SetElementText(r->FirstChildElement("a"), "marked", true));
    EXPECT_EQ(xml.Text(), "<r><a><![CDATA[marked]]></a><b><x />new</b><c><![CDATA[changed]]></c>"
                          "<d><![CDATA[<raw>]]></d></r>");
    EXPECT_FALSE(KXXMLUtils::SetElementText(nullptr, "x", false));
}

TEST(KXXMLUtilsWriters, TypedValuesInTheCLocale)
{
    korvex::test::ScopedDecimalCommaLocale commaLocale;
    TiXmlElement e("e");
    struct Case {
        std::function<bool()> set;
        const char* text;
    };
    // Doubles are written with up to fifteen significant digits. The sum 0.1 + 0.2 is stored as
    // 0.30000000000000004 and becomes "0.3", and trailing zeros are dropped. The decimal sign
    // stays a point under the comma locale.
    const Case cases[] = {
        {[&] { return KXXMLUtils::SetElementIntValue(&e, -42); }, "-42"},
        {[&] { return KXXMLUtils::SetElementLongValue(&e, 9000000000LL); }, "9000000000"},
        {[&] { return KXXMLUtils::SetElementDoubleValue(&e, 0.1 + 0.2); }, "0.3"},
        {[&] { return KXXMLUtils::SetElementDoubleValue(&e, 1.0 / 3.0); }, "0.333333333333333"},
        {[&] { return KXXMLUtils::SetElementDoubleValue(&e, 1234567.5); }, "1234567.5"},
        {[&] { return KXXMLUtils::SetElementTextValue(&e, std::wstring(L"Čáp")); }, "Čáp"},
        {[&] { return KXXMLUtils::SetElementTextValue(&e, std::string("plain"), false); }, "plain"},
    };
    // All setters work on one element, and the texts in neighbouring rows differ, so the first
    // call reports a change. The second call finds the same text and must report none.
    for (const Case& c : cases) {
        EXPECT_TRUE(c.set()) << c.text;
        EXPECT_STREQ(e.GetText(), c.text);
        EXPECT_FALSE(c.set()) << c.text;
    }
    EXPECT_FALSE(e.FirstChild()->ToText()->CDATA());
}

TEST(KXXMLUtilsTrees, CloneCopiesAndLeavesTheSource)
{
    Xml target("<t keep='1' both='t'><old/></t>");
    Xml source("<s both='s' add='2'><a x='1'>text<b/></a><!--c--></s>");
    // Attributes are combined and children replaced: "keep" stays, "both" takes the source's
    // value, "add" is new, and <old/> is gone.
    KXXMLUtils::CloneNodeTree(*target.Root(), *source.Root());
    EXPECT_EQ(target.Text(), "<t keep=\"1\" both=\"s\" add=\"2\"><a x=\"1\">text<b /></a><!--c--></t>");
    EXPECT_EQ(source.Text(), "<s both=\"s\" add=\"2\"><a x=\"1\">text<b /></a><!--c--></s>");
}

TEST(KXXMLUtilsTrees, MergeMovesTheChildrenAndEmptiesTheSource)
{
    Xml target("<t keep='1' both='t'><old/></t>");
    Xml source("<s both='s' add='2'><a x='1'>text<b/></a><!--c--></s>");
    // Remembered so that the test can tell moving from copying: after the merge the target's first
    // child must be this very node.
    const TiXmlNode* moved = source.Root()->FirstChild();
    KXXMLUtils::MergeNodeTrees(*target.Root(), *source.Root());
    EXPECT_EQ(target.Text(), "<t keep=\"1\" both=\"s\" add=\"2\"><a x=\"1\">text<b /></a><!--c--></t>");
    EXPECT_EQ(target.Root()->FirstChild(), moved);
    EXPECT_EQ(moved->Parent(), target.Root());
    // Only the children leave the source; its attributes stay because they were copied.
    EXPECT_EQ(source.Text(), "<s both=\"s\" add=\"2\" />");

    // Attributes are copied only between elements; a document's children merge.
    TiXmlElement block("IFC");
    block.SetAttribute("a", "1");
    // A document has no attributes, so the block keeps its own and takes over the root element as
    // a child. From here on <t> belongs to the block.
    KXXMLUtils::MergeNodeTrees(block, target.Document());
    EXPECT_EQ(TinyXmlPrinted(block), "<IFC a=\"1\"><t keep=\"1\" both=\"s\" add=\"2\"><a x=\"1\">text<b /></a><!--c--></t></IFC>");
    EXPECT_EQ(target.Document().FirstChild(), nullptr);
}

TEST(KXXMLUtilsTrees, OverlappingTreesStayWhole)
{
    // The source inside the target: its children are taken before the target is emptied.
    Xml outer("<t><s><a/><b/></s></t>");
    // <s> is itself one of the target's old children, so it disappears from the tree once its own
    // children have moved up. A pointer to it must not be used after the call.
    KXXMLUtils::MergeNodeTrees(*outer.Root(), *outer.Root()->FirstChildElement("s"));
    EXPECT_EQ(outer.Text(), "<t><a /><b /></t>");
    Xml cloned("<t><s><a/><b/></s></t>");
    KXXMLUtils::CloneNodeTree(*cloned.Root(), *cloned.Root()->FirstChildElement("s"));
    EXPECT_EQ(cloned.Text(), "<t><a /><b /></t>");

    // The target inside the source, or the target itself: merging would make the
    // target its own descendant, so nothing happens; cloning works on copies.
    Xml inner("<s><t><x/></t><b/></s>");
    KXXMLUtils::MergeNodeTrees(*inner.Root()->FirstChildElement("t"), *inner.Root());
    KXXMLUtils::MergeNodeTrees(*inner.Root(), *inner.Root());
    EXPECT_EQ(inner.Text(), "<s><t><x /></t><b /></s>");
    // <t> receives copies of what <s> held before the call, an old <t> with <x/> and a <b/>, in
    // place of its own <x/>. The copies must be complete before the target changes, or the copying
    // would meet its own output.
    KXXMLUtils::CloneNodeTree(*inner.Root()->FirstChildElement("t"), *inner.Root());
    EXPECT_EQ(inner.Text(), "<s><t><t><x /></t><b /></t><b /></s>");
    KXXMLUtils::CloneNodeTree(*inner.Root(), *inner.Root());
    EXPECT_EQ(inner.Text(), "<s><t><t><x /></t><b /></t><b /></s>");
}

TEST(KXXMLUtilsNames, MakeValidElementNameWorksOnUtf16Units)
{
    struct Case {
        std::wstring text;
        std::wstring expected;
    };
    // A unit not allowed at the start becomes ':', and one not allowed later becomes '.'. So "2D"
    // turns into ":D", while the digit in "Width2" becomes '.'. The hyphen is kept inside a name
    // but replaced at the start. Tab and U+0001 stay, and the line feed is replaced.
    const Case cases[] = {
        {L"Pset_Wall::Width2", L"Pset_Wall::Width."},
        {L"2D", L":D"},
        {L"Wall width", L"Wall.width"},
        {L"Čistá-hodnota.7", L"Čistá-hodnota.."},
        {L"", L""},
        {L"-a", L":a"},
        {L"a\u00B7\u0300\u036E\u036F\u203F\u2040\u2041", L"a\u00B7\u0300\u036E.\u203F\u2040."},
        {L"\u00D7\u00F7\u00C0\u00D8\u00F8\u02FF\u0370\u037D\u037E\u037F\u1FFF\u2000", L":.\u00C0\u00D8\u00F8\u02FF\u0370\u037D.\u037F\u1FFF."},
        {L"\u3042", L":"},
        {std::wstring(L"a") + L'\x01' + L'\x09' + L'\x0A' + L"b", std::wstring(L"a") + L'\x01' + L'\x09' + L".b"},
        // A character beyond the BMP is two UTF-16 units, each replaced.
        {L"a\U0001F600b", L"a..b"},
        {L"\U0001F600", L":."},
    };
    // Where wchar_t has 32 bits, a character beyond the BMP is one unit in the literal, yet two
    // replacements are expected, so the helper must count in UTF-16 on such platforms too.
    for (const Case& c : cases)
        EXPECT_EQ(KXXMLUtils::MakeValidElementName(c.text), c.expected) << KXXMLUtils::WcharToUtf8(c.text);
}

} // namespace
