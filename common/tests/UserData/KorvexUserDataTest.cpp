/*
 * Exercises the user-data document as a whole: building it through its views, reading, copying,
 * resetting and printing it. The root with its Properties and CustomProperties appears on demand:
 * HasData and GetFirstData find nothing in an untouched document, while GetProperties, GetData and
 * a successful read add what is missing. Table-driven tests pair a building step or an input text
 * with the exact line the document must print. The depth tests work on a thread with a one
 * megabyte stack, because walks over the elements recurse with their nesting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "Diagnostics/exceptions.h"
#include "Formats/KXTinyXml.h"
#include "UserData/ElementSynchronisationInfo.h"
#include "UserData/IFCUserData.h"
#include "UserData/KorvexUserData.h"
#include "UserData/TerrainPosition.h"
#include "support/TinyXmlText.h"
#include "support/UserDataText.h"

namespace {

using korvex::test::DocumentWithBlocks;
using korvex::test::ExpectReadsBack;
using korvex::test::NestedElements;
using korvex::test::Printed;

const std::string kRooted = "<KorvexUserData version=\"1.0\"><Properties /><CustomProperties /></KorvexUserData>";

struct GoldenCase {
    const char* name;
    std::function<void(KorvexUserData&)> build;
    std::string text;
};

TEST(KorvexUserDataGolden, DocumentsBuiltThroughTheViewsPrintOneLineThatReadsBackByteForByte)
{
    const GoldenCase cases[] = {
        {"untouched", [](KorvexUserData&) {}, ""},
        {"rooted", [](KorvexUserData& data) { data.GetProperties(); }, kRooted},
        {"unique and multiple properties",
            [](KorvexUserData& data) {
                KorvexXMLProperties properties = data.GetProperties();
                properties.SetUniquePropertyValue("A", 5);
                properties.SetUniquePropertyValue("Text", std::string("x & <y> \"q\""));
                properties.SetUniquePropertyValue("Real", 0.1);
                properties.SetUniquePropertyValue("Wide", std::wstring(L"Žluť"));
                // The third argument asks for a CDATA section, so the less-than sign is printed as
                // it is, while the value of Text above has its special characters escaped.
                properties.SetUniquePropertyValue("Cdata", std::string("a<b"), true);
                // Adding under a name that is already there appends, so Multiple ends up with two
                // L elements in the order of the calls.
                properties.AddPropertyValue("L", 1);
                properties.AddPropertyValue("L", std::wstring(L"two"));
                properties.AddPropertyValue("Big", 123456789012345678LL);
            },
            "<KorvexUserData version=\"1.0\"><Properties><Unique><A>5</A>"
            "<Text>x &amp; &lt;y&gt; &quot;q&quot;</Text><Real>0.1</Real><Wide>Žluť</Wide>"
            "<Cdata><![CDATA[a<b]]></Cdata></Unique><Multiple><L>1</L><L>two</L>"
            "<Big>123456789012345678</Big></Multiple></Properties><CustomProperties /></KorvexUserData>"},
        {"property sets",
            [](KorvexUserData& data) {
                // The lookup creates the missing set and gives it its Guid, which is why Guid is
                // printed ahead of the Name set afterwards.
                TiXmlElement& set = data.GetPropertySets().GetPsetByGuid("g1");
                set.SetAttribute("Name", "Set");
                // InsertEndChild stores a clone and returns a pointer to it, so the temporary may
                // go, and later changes have to be made through the returned pointer.
                TiXmlElement* property = set.InsertEndChild(TiXmlElement("Property"))->ToElement();
                property->SetAttribute("Guid", "p1");
                property->InsertEndChild(TiXmlText("v"));
            },
            DocumentWithBlocks("<Psets><Pset Guid=\"g1\" Name=\"Set\"><Property Guid=\"p1\">v</Property></Pset></Psets>")},
        {"element synchronisation",
            [](KorvexUserData& data) {
                // The info is a value of its own: the changes below reach the document only
                // through ToXml.
                ElementSynchronisationInfo info = data.GetElementSynchronisation("E1");
                info.syncHeading = true;
                info.positionMode = ElementSynchronisationInfo::EPositionPlane;
                // Offsets are printed with six significant digits, so 0.1234567 becomes 0.123457
                // while -3.5 stays as it is.
                info.positionOffset = {0.1234567, 2, -3.5};
                info.ToXml(data.GetData("ElementSynchronisation"));
            },
            DocumentWithBlocks("<ElementSynchronisation><Target>E1</Target><Parent /><SyncHeading>1</SyncHeading>"
                       "<SyncInclination>0</SyncInclination><SyncFloor>0</SyncFloor>"
                       "<SyncParentMirror>0</SyncParentMirror><SyncExistence>0</SyncExistence>"
                       "<SyncLength>0</SyncLength><SyncHeight>0</SyncHeight><PositionReference>0</PositionReference>"
                       "<SyncPosition>plane</SyncPosition><HeadingOffset>0</HeadingOffset>"
                       "<InclinationOffset>0</InclinationOffset><PositionOrigin>0</PositionOrigin>"
                       "<PositionOriginZ>0</PositionOriginZ><FlippedMirror>0</FlippedMirror>"
                       "<PreserveType>0</PreserveType><PreservedType />"
                       "<PositionOffset x=\"0.123457\" y=\"2\" z=\"-3.5\" /><SyncLengthParam /><SyncHeightParam />"
                       "<SyncTopTexture>0</SyncTopTexture></ElementSynchronisation>")},
        {"terrain position",
            [](KorvexUserData& data) {
                TiXmlElement& block = data.GetData("TerrainPosition");
                TerrainPosition position(block);
                position.offsetX = 1000.25;
                position.rotationZ = 0.1;
                position.ToXml(block);
            },
            DocumentWithBlocks("<TerrainPosition><OffsetX>1000.25</OffsetX><OffsetY>0</OffsetY><OffsetZ>0</OffsetZ>"
                       "<RotationZ>0.1</RotationZ></TerrainPosition>")},
        {"IFC properties",
            [](KorvexUserData& data) {
                // Opening the block adds the empty Updated at once, before the property set
                // exists, hence its place at the front of the expected text.
                IFCUserData ifc(data.GetData("IfcProperties"));
                IFCUserDataProperty property = ifc.GetPropertySet(L"Pset_WallCommon").GetProperty(L"IsExternal");
                property.GetValueType(0).SetType(L"IfcBoolean", L"boolean");
                property.GetValue(0, 0).SetBoolValue(true);
            },
            DocumentWithBlocks("<IfcProperties><Updated /><IFCPropertySet><Name>Pset_WallCommon</Name><IFCProperty>"
                       "<Name>IsExternal</Name><IFCValueType PrimitiveType=\"boolean\">IfcBoolean</IFCValueType>"
                       "<NominalValue>true</NominalValue></IFCProperty></IFCPropertySet></IfcProperties>")},
        {"catalogue blocks",
            [](KorvexUserData& data) {
                data.GetData("Etics").SetAttribute("Anchors", "6");
                data.GetData("ThermalProperties").InsertEndChild(TiXmlElement("Lambda"));
            },
            DocumentWithBlocks("<Etics Anchors=\"6\" /><ThermalProperties><Lambda /></ThermalProperties>")},
        {"a block holding only text",
            [](KorvexUserData& data) { data.GetData("Note").InsertEndChild(TiXmlText("just text")); },
            DocumentWithBlocks("<Note>just text</Note>")},
        {"empty texts print as empty elements",
            [](KorvexUserData& data) { data.GetProperties().SetUniquePropertyValue("E", std::string()); },
            "<KorvexUserData version=\"1.0\"><Properties><Unique><E /></Unique></Properties><CustomProperties />"
            "</KorvexUserData>"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        KorvexUserData data;
        c.build(data);
        EXPECT_EQ(Printed(data), c.text);
        // The untouched document prints nothing, but reading an empty text creates the root, so
        // this case could not come back as the same text.
        if (!c.text.empty())
            ExpectReadsBack(data);
    }
}

struct ReadCase {
    const char* name;
    const char* text;
    // Either 0 or 123000 plus TinyXML's error number. The printed text is compared only when this
    // is 0, so failing cases leave it empty.
    int result;
    std::string printed;
    const char* message;
};

TEST(KorvexUserDataRead, ResultsTextsAndMessages)
{
    // A successful read completes the document: a missing root or child is added and the version
    // is set to 1.0, while a foreign element or a declaration beside the root is kept. Null, empty
    // and blank texts count as an empty document and not as an error.
    const ReadCase cases[] = {
        {"empty text", "", 0, kRooted, ""},
        {"null text", nullptr, 0, kRooted, ""},
        {"only blanks", " \n ", 0, kRooted, ""},
        {"a foreign root stays beside a new one", "<Foreign a='1'/>", 0, "<Foreign a=\"1\" />" + kRooted, ""},
        {"version 2.0 is overwritten", "<KorvexUserData version='2.0'><Properties/></KorvexUserData>", 0,
            "<KorvexUserData version=\"1.0\"><Properties /><CustomProperties /></KorvexUserData>", ""},
        {"a declaration is kept", "<?xml version='1.0' encoding='UTF-8'?><KorvexUserData/>", 0,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" + kRooted, ""},
        {"not well-formed", "<KorvexUserData><Properties></KorvexUserData>", 123000 + TiXmlBase::TIXML_ERROR_READING_END_TAG,
            "", "Error reading end tag."},
        {"an attribute twice", "<KorvexUserData a='1' a='2'/>", 123000 + TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, "",
            "Error parsing Element."},
        {"an open comment", "<KorvexUserData><!-- x</KorvexUserData>",
            123000 + TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE, "", "Error reading Element value."},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        KorvexUserData data;
        EXPECT_EQ(data.ReadFromMemory(c.text), c.result);
        EXPECT_STREQ(data.GetLastParseErrorMsg(), c.message);
        if (c.result == 0) {
            EXPECT_EQ(Printed(data), c.printed);
            ExpectReadsBack(data);
        }
    }
}

TEST(KorvexUserDataRead, AFailedParseKeepsWhatWasBuiltAndRootsItOnFirstUse)
{
    KorvexUserData data;
    // Broken is closed by the wrong tag, so parsing fails there, but the elements TinyXML had
    // built up to that point stay in the document, Kept among them.
    ASSERT_NE(data.ReadFromMemory("<KorvexUserData><CustomProperties><Kept x='1'/><Broken></CustomProperties>"), 0);
    EXPECT_FALSE(data.HasData("Kept")) << "the root is not located after a failed parse";
    EXPECT_EQ(data.GetFirstData(), nullptr);
    // GetData locates the root and returns the Kept that was parsed, not a new one, as its x
    // shows. The two queries above have to come first, because from here on the block is found.
    EXPECT_EQ(data.GetData("Kept").Attribute("x"), std::string("1"));
    EXPECT_TRUE(data.HasData("Kept"));
    ExpectReadsBack(data);

    EXPECT_EQ(data.ReadFromMemory(kRooted.c_str()), 0);
    EXPECT_STREQ(data.GetLastParseErrorMsg(), "") << "a successful parse forgets the last error";
}

TEST(KorvexUserDataRead, TextNestedDeeperThanTheLimitIsAParseErrorThatBuildsNothing)
{
    // The first depth is one over the limit, the second so far over it that a parser recursing for
    // each element could exhaust the stack. The refusal builds no elements, yet the Old block from
    // before is gone.
    for (int depth : {KXTinyXml::kMaxNestingDepth + 1, 100000}) {
        SCOPED_TRACE(depth);
        KorvexUserData data;
        data.GetData("Old").SetAttribute("a", "1");
        EXPECT_EQ(data.ReadFromMemory(NestedElements("KorvexUserData", depth).c_str()), 123000 + TiXmlBase::TIXML_ERROR);
        EXPECT_STREQ(data.GetLastParseErrorMsg(), "XML text with elements nested deeper than 1000 levels refused");
        EXPECT_EQ(Printed(data), "");
        EXPECT_TRUE(data.IsDefault());
    }
}

// Runs the work on a thread with a stack of this size, as small as a host's thread
// may have, and waits for it.
void OnStackOf(size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    // A failed ASSERT returns from this helper alone: the work is then not run and the calling
    // test goes on.
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    const auto run = [](void* job) -> void* {
        (*static_cast<const std::function<void()>*>(job))();
        return nullptr;
    };
    // The const_cast merely fits the void pointer parameter, and run casts back to const before
    // the call. The address of work stays valid because the join below waits for the thread to
    // end.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

constexpr size_t kSmallStack = 1024 * 1024;

TEST(KorvexUserDataRead, TheDeepestDocumentTheGuardLetsThroughIsUsableOnASmallStack)
{
    // Every walk of TinyXML, of the JSON conversion and of jsoncpp runs over the
    // deepest document that the parser accepts, on a stack of one megabyte.
    const std::string text = DocumentWithBlocks(NestedElements("Deep", KXTinyXml::kMaxNestingDepth - 2, "x"));
    // DocumentWithBlocks adds two levels, so with the limit at 1000 the 998 Deep elements fill
    // levels 3 to 1000. The documents and the JSON value are locals of this lambda, so their
    // destructors run on the small stack too.
    OnStackOf(kSmallStack, [&text] {
        KorvexUserData data;
        ASSERT_EQ(data.ReadFromMemory(text.c_str()), 0);
        EXPECT_EQ(Printed(data), text);
        KorvexUserData copy(data);
        KorvexUserData clone;
        data.CloneTo(clone);
        EXPECT_EQ(Printed(clone), text);
        EXPECT_FALSE(data.IsDefault());
        Json::Value json;
        EXPECT_EQ(data.ToJson(json), 1);
        const Json::Value* inner = &json["deep"];
        // inner starts at the Deep of level 3, and the 997 steps from level 4 to 1000 lead to the
        // innermost one, whose text becomes a plain string.
        for (int depth = 4; depth <= KXTinyXml::kMaxNestingDepth; ++depth)
            inner = &(*inner)["deep"];
        EXPECT_EQ(*inner, Json::Value("x"));
    });
}

TEST(KorvexUserDataRead, TheDeepestChainOfIfcValueTypesConvertsOnASmallStack)
{
    // Property set and property take levels 4 and 5; the value types all the rest.
    const int types = KXTinyXml::kMaxNestingDepth - 5;
    std::string chain;
    // With the limit at 1000, types is 995, for levels 6 to 1000. This loop opens 994 derived
    // types, and the self-closing real type after it is the 995th.
    for (int i = 1; i < types; ++i)
        chain += "<IFCValueType PrimitiveType='Derived'>";
    chain += "<IFCValueType PrimitiveType='real' Max='2'/>";
    for (int i = 1; i < types; ++i)
        chain += "</IFCValueType>";
    const std::string text = DocumentWithBlocks("<IfcProperties><IFCPropertySet><Name>S</Name><IFCProperty><Name>P</Name>" +
        chain + "<NominalValue>1.5</NominalValue></IFCProperty></IFCPropertySet></IfcProperties>");
    OnStackOf(kSmallStack, [&text] {
        KorvexUserData data;
        ASSERT_EQ(data.ReadFromMemory(text.c_str()), 0);
        Json::Value json;
        EXPECT_EQ(data.ToJson(json), 0);
        const Json::Value& property = json["ifc_properties"]["psets"]["S"]["properties"]["P"];
        // The result is a number although the outermost type only says Derived: the conversion
        // follows the chain of base types down to real.
        EXPECT_EQ(property["nominal_value"], Json::Value(1.5));
        const Json::Value* type = &property["value_type"];
        // Max stands on the innermost type alone, yet the 994 types above it report it as their
        // own. The loop ends on the innermost one, which has no base.
        for (int i = 1; i < types; ++i) {
            EXPECT_EQ((*type)["max_value"], Json::Value(2.0));
            type = &(*type)["base"];
        }
        EXPECT_EQ((*type)["primitive_type"], Json::Value("real"));
        EXPECT_FALSE(type->isMember("base"));
    });
}

TEST(KorvexUserDataState, ANewDocumentIsUntouchedUntilFirstUse)
{
    KorvexUserData data;
    EXPECT_EQ(Printed(data), "");
    EXPECT_TRUE(data.IsDefault());
    EXPECT_FALSE(data.HasData("Psets"));
    EXPECT_EQ(data.GetFirstData(), nullptr);
    data.GetProperties();
    EXPECT_EQ(Printed(data), kRooted);
    EXPECT_TRUE(data.IsDefault());

    data.GetData("Block").SetAttribute("a", "1");
    data.MakeDefault();
    // MakeDefault removes the root as well, so the text is empty again and not kRooted.
    EXPECT_EQ(Printed(data), "");
    EXPECT_FALSE(data.HasData("Block"));
}

TEST(KorvexUserDataState, IsDefaultCountsValuesAndBlockContentNotText)
{
    struct Case {
        const char* text;
        bool isDefault;
    };
    // Text alone does not count, neither under Unique nor in a block. An element under Unique or
    // Multiple counts, and so does an attribute or child element in a block. Directly under the
    // root an element such as Other counts even when it is empty. The last case has a value under
    // a foreign root, which is not looked at.
    const Case cases[] = {
        {"<KorvexUserData><Properties><Unique/><Multiple/></Properties><CustomProperties/></KorvexUserData>", true},
        {"<KorvexUserData><Properties><Unique>text</Unique></Properties></KorvexUserData>", true},
        {"<KorvexUserData><CustomProperties><B>only text</B><C/></CustomProperties></KorvexUserData>", true},
        {"<KorvexUserData><Properties><Unique><A/></Unique></Properties></KorvexUserData>", false},
        {"<KorvexUserData><Properties><Multiple><L>1</L></Multiple></Properties></KorvexUserData>", false},
        {"<KorvexUserData><CustomProperties><B a='1'/></CustomProperties></KorvexUserData>", false},
        {"<KorvexUserData><CustomProperties><B><C/></B></CustomProperties></KorvexUserData>", false},
        {"<KorvexUserData><PropertiesOld><X><Y/></X></PropertiesOld></KorvexUserData>", false},
        {"<KorvexUserData><Other/></KorvexUserData>", false},
        {"<Foreign><Properties><Unique><A/></Unique></Properties></Foreign>", true},
    };
    for (const Case& c : cases) {
        KorvexUserData data;
        ASSERT_EQ(data.ReadFromMemory(c.text), 0) << c.text;
        EXPECT_EQ(data.IsDefault(), c.isDefault) << c.text;
    }
}

TEST(KorvexUserDataState, HasDataNeedsAnAttributeOrAChildElement)
{
    KorvexUserData data;
    ASSERT_EQ(data.ReadFromMemory(DocumentWithBlocks("<Text>t</Text><Empty/><Attribute a=''/><Child><c/></Child>").c_str()), 0);
    EXPECT_FALSE(data.HasData("Text"));
    EXPECT_FALSE(data.HasData("Empty"));
    EXPECT_FALSE(data.HasData("Missing"));
    EXPECT_TRUE(data.HasData("Attribute"));
    EXPECT_TRUE(data.HasData("Child"));
    // GetFirstData returns the first block whether or not HasData accepts it; Text holds only text
    // and was refused above.
    EXPECT_STREQ(data.GetFirstData()->Value(), "Text");
    data.ClearData("Child");
    EXPECT_FALSE(data.HasData("Child"));
    EXPECT_FALSE(data.HasElementSynchronisation());
}

TEST(KorvexUserDataBlocks, BadBlockNamesAreRefusedAndChangeNothing)
{
    KorvexUserData data;
    // Creates the root and one block beforehand, so that an element left behind by a refused call
    // would show up as a difference from before.
    data.GetData("Kept");
    const std::string before = Printed(data);
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        // EXPECT_THROW checks only the type, so the inner handler compares the message and then
        // throws on to satisfy the outer check.
        EXPECT_THROW(
            {
                try {
                    data.GetData(name);
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "Illegal empty user data name");
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_THROW(data.ClearData(name), std::runtime_error);
    }
    // A block's name becomes an element name. With a space, a leading digit, a less-than sign or a
    // leading colon, the printed document could not be parsed by TinyXML again.
    for (const char* name : {"two words", "1st", "a<b", ":x"})
        EXPECT_THROW(data.GetData(name), KXException) << name;
    EXPECT_EQ(Printed(data), before);
}

TEST(KorvexUserDataCopies, CopiesAreDeepAndRooted)
{
    KorvexUserData data;
    // Reading sets the version 0.9 to 1.0 and appends the missing Properties, which is why it is
    // printed behind CustomProperties below.
    ASSERT_EQ(data.ReadFromMemory("<KorvexUserData version='0.9'><CustomProperties><B a='1'/></CustomProperties>"
                                  "</KorvexUserData>"),
        0);
    KorvexUserData copy(data);
    copy.GetData("B").SetAttribute("a", "2");
    EXPECT_EQ(Printed(data), "<KorvexUserData version=\"1.0\"><CustomProperties><B a=\"1\" /></CustomProperties>"
                             "<Properties /></KorvexUserData>");
    EXPECT_EQ(std::string(copy.GetData("B").Attribute("a")), "2");

    KorvexUserData untouched;
    KorvexUserData rootedCopy(untouched);
    EXPECT_EQ(Printed(rootedCopy), kRooted);
}

// Records the calls that CloneTo must make through the virtual slots.
class RecordingUserData : public KorvexUserData {
public:
    int ReadFromMemory(const char* text) override
    {
        read.push_back(text);
        return KorvexUserData::ReadFromMemory(text);
    }
    // Hands out the prepared text whatever the document holds. This override hides the base's
    // other Serialize overloads, so the using-declaration below brings them back.
    void Serialize(std::string& out) const override { out = printed; }
    using KorvexUserData::Serialize;

    std::vector<std::string> read;
    std::string printed = "<KorvexUserData><CustomProperties><Sub/></CustomProperties></KorvexUserData>";
};

TEST(KorvexUserDataCopies, CloneToGoesThroughTheVirtualSlots)
{
    RecordingUserData source;
    RecordingUserData target;
    // The source's own document is empty, so the text recorded by the target can only come from
    // the overridden Serialize. GetFirstData then shows that the base class really parsed it.
    EXPECT_TRUE(source.CloneTo(target));
    ASSERT_EQ(target.read.size(), 1u);
    EXPECT_EQ(target.read[0], source.printed);
    EXPECT_NE(target.GetFirstData(), nullptr);
}

TEST(KorvexUserDataCopies, ATextThatDoesNotReadBackLeavesTheTargetAsItWas)
{
    RecordingUserData source;
    source.printed = "<KorvexUserData><CustomProperties><a></b></CustomProperties></KorvexUserData>";
    KorvexUserData target;
    target.GetProperties().SetUniquePropertyValue("Kept", 1);
    const std::string before = Printed(target);
    // A refused ReadFromMemory can drop what the document held before, so CloneTo has to shield
    // the target: on a text that does not parse it returns false and Kept survives.
    EXPECT_FALSE(source.CloneTo(target));
    EXPECT_EQ(Printed(target), before);
}

TEST(KorvexUserDataSerialize, TheBufferFormCopiesOnlyWhatFits)
{
    KorvexUserData data;
    data.GetProperties().SetUniquePropertyValue("A", 1);
    const std::string text = Printed(data);
    const int length = static_cast<int>(text.size());

    std::vector<char> buffer(text.size() + 4, '#');
    // size carries the capacity in and the needed length out; the four spare bytes marked with #
    // would reveal a write past the text.
    int size = length;
    EXPECT_EQ(data.Serialize(buffer.data(), size), 0);
    EXPECT_EQ(size, length);
    EXPECT_EQ(std::string(buffer.data(), text.size()), text);
    EXPECT_EQ(buffer[text.size()], '#') << "no terminating zero";

    // With one byte too few, not even the part that fits is written, and size tells the caller how
    // large the buffer has to be.
    std::vector<char> shortBuffer(text.size() - 1, '#');
    size = length - 1;
    EXPECT_EQ(data.Serialize(shortBuffer.data(), size), -1);
    EXPECT_EQ(size, length);
    EXPECT_EQ(shortBuffer, std::vector<char>(text.size() - 1, '#'));

    size = 1000;
    EXPECT_EQ(data.Serialize(nullptr, size), -1) << "a null buffer holds nothing";
    EXPECT_EQ(size, length);

    KorvexUserData untouched;
    // A document that prints nothing needs no room, so here even a null buffer of size 0 succeeds.
    size = 0;
    EXPECT_EQ(untouched.Serialize(nullptr, size), 0);
    EXPECT_EQ(size, 0);
}

} // namespace
