/*
 * Exercises the conversion between user-data documents and JSON in both directions. The export
 * tests read XML, call ToJson and compare the value, often together with the returned count of
 * blocks that went through the generic rule. The import tests call SetFromJson on a document and
 * compare the printed XML or the settings read from it. Keys become element and attribute names on
 * import, so a key that XML could not read back is refused with an exception, and the document has
 * to stay readable even then.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "UserData/ElementSynchronisationInfo.h"
#include "UserData/KorvexUserData.h"
#include "support/UserDataText.h"

namespace {

using korvex::test::DocumentWithBlocks;
using korvex::test::ExpectReadsBack;
using korvex::test::JsonOf;
using korvex::test::Printed;

// Uses EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value; after a
// failed read the conversion still runs. The optional pointer receives what ToJson returns, the
// number of generically converted blocks.
Json::Value JsonOfDocument(const std::string& text, int* generic = nullptr)
{
    KorvexUserData data;
    EXPECT_EQ(data.ReadFromMemory(text.c_str()), 0) << text;
    Json::Value json;
    const int count = data.ToJson(json);
    if (generic != nullptr)
        *generic = count;
    return json;
}

TEST(UserDataJsonNames, ToJsonNameAndThePluralRule)
{
    struct Case {
        const char* name;
        bool plural;
        const char* json;
    };
    // An underscore goes before a capital that follows a small letter or a digit, so "A1B" gives
    // "a1_b", while the run of capitals in "IFCEntities" stays together. The plural adds "es"
    // after s, x, sh and ch, turns the y of "Entity" into "ies", but keeps it in "Key", where a
    // vowel stands before it. The single letter "X" gets no ending, and a null name gives "_" in
    // both forms.
    const Case cases[] = {
        {nullptr, false, "_"},
        {nullptr, true, "_"},
        {"ElementSynchronisation", false, "element_synchronisation"},
        {"ThermalProperties", false, "thermal_properties"},
        {"IFCEntities", false, "ifcentities"},
        {"A1B", false, "a1_b"},
        {"already_lower_case", false, "already_lower_case"},
        {"Bus", true, "buses"},
        {"Box", true, "boxes"},
        {"Wish", true, "wishes"},
        {"Match", true, "matches"},
        {"Key", true, "keys"},
        {"Entity", true, "entities"},
        {"Layer", true, "layers"},
        {"X", true, "x"},
        {"wall", true, "walls"},
        {"mesh", true, "meshes"},
        {"curtain_wall", true, "curtain_walls"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KorvexUserData::ToJsonName(c.name, c.plural), c.json) << (c.name ? c.name : "null") << c.plural;

    // The singular comes first. The order matters: with "Items" and "Item" swapped the answer is
    // false.
    EXPECT_TRUE(KorvexUserData::IsPluralName("IFCEntity", "IFCEntities"));
    EXPECT_TRUE(KorvexUserData::IsPluralName("Item", "Items"));
    EXPECT_FALSE(KorvexUserData::IsPluralName("Item", "Stuff"));
    EXPECT_FALSE(KorvexUserData::IsPluralName("Items", "Item"));
}

// When a key is already taken, both values are kept. A single child Item beside an attribute Item
// moves to "items" as a one-element array. If the plural key itself is taken, its value becomes
// the first entry of the array, so Items='x' with children a and b gives ["x", "a", "b"].
TEST(UserDataJsonGeneric, BlocksConvertByTheGenericRule)
{
    // The json text is the whole value expected for the document, so a key beyond that of the
    // block would fail the comparison.
    struct Case {
        const char* name;
        const char* block;
        const char* json;
    };
    // Attributes become string members, and text beside them goes under "value"; text alone
    // becomes the string itself, and an element with nothing in it null. A container named as the
    // plural of its child gives an array even for one item. Under any other name one child becomes
    // a member, and two of the same name an array. Among other children, repeated names are
    // gathered under their plural key.
    const Case cases[] = {
        {"attribute with text", "<Foo Bar='1'>t</Foo>", R"({"foo": {"bar": "1", "value": "t"}})"},
        {"text alone", "<Foo>t</Foo>", R"({"foo": "t"})"},
        {"nothing", "<Foo/>", R"({"foo": null})"},
        {"plural container with one item", "<Items><Item>a</Item></Items>", R"({"items": ["a"]})"},
        {"one child of another name", "<Stuff><Item>a</Item></Stuff>", R"({"stuff": {"item": "a"}})"},
        {"two children of one name", "<Stuff><Item>a</Item><Item>b</Item></Stuff>", R"({"stuff": ["a", "b"]})"},
        {"repeated names among others",
            "<Model Name='m'><Layer>1</Layer><Box/><Layer>2</Layer><Key>k</Key><Key>l</Key></Model>",
            R"({"model": {"name": "m", "layers": ["1", "2"], "box": null, "keys": ["k", "l"]}})"},
        {"container with attributes", "<IFCEntities Count='2'><IFCEntity>A</IFCEntity><IFCEntity>B</IFCEntity></IFCEntities>",
            R"({"ifcentities": {"count": "2", "ifcentities": ["A", "B"]}})"},
        {"a key taken by an attribute", "<Stuff Item='x'><Item>a</Item></Stuff>",
            R"({"stuff": {"item": "x", "items": ["a"]}})"},
        {"a plural key taken by an attribute", "<Stuff Items='x'><Item>a</Item><Item>b</Item></Stuff>",
            R"({"stuff": {"items": ["x", "a", "b"]}})"},
        {"a plural key taken by a child", "<Stuff><Keys>k</Keys><Key>a</Key><Key>b</Key></Stuff>",
            R"({"stuff": {"keys": ["k", "a", "b"]}})"},
        {"text beside children is ignored", "<Foo>t<Bar>b</Bar></Foo>", R"({"foo": {"bar": "b"}})"},
        {"nested", "<ThermalProperties><Layer Lambda='0.04'><Name>EPS</Name></Layer></ThermalProperties>",
            R"({"thermal_properties": {"layer": {"lambda": "0.04", "name": "EPS"}}})"},
    };
    for (const Case& c : cases) {
        int generic = 0;
        EXPECT_EQ(JsonOfDocument(DocumentWithBlocks(c.block), &generic), JsonOf(c.json)) << c.name;
        // Each case holds one block that has no conversion of its own, hence the count of 1.
        EXPECT_EQ(generic, 1) << c.name;
    }
}

TEST(UserDataJsonDocument, PropertiesAndTheKnownBlocks)
{
    int generic = 0;
    const Json::Value json = JsonOfDocument(
        "<KorvexUserData><Properties><Unique><A>1</A><E/></Unique><Multiple><L>x</L><L>y</L></Multiple></Properties>"
        "<CustomProperties><PSETS/><Etics Anchors='6'/></CustomProperties></KorvexUserData>",
        &generic);
    // Multi-valued properties are merged into "unique" as arrays, and there is no key for
    // "multiple". Property names keep their capitals, unlike the names of blocks, and the empty E
    // gives an empty text, not null.
    EXPECT_EQ(json["properties"], JsonOf(R"({"unique": {"A": "1", "E": "", "L": ["x", "y"]}})"));
    EXPECT_EQ(json["psets"], Json::Value()) << "a Psets block made from nothing has no sets";
    // Reading a missing member of a constant Json::Value also gives null, so the comparison above
    // would pass without the key. This check tells the two apart.
    EXPECT_TRUE(json.isMember("psets"));
    EXPECT_EQ(json["etics"], JsonOf(R"({"anchors": "6"})"));
    EXPECT_FALSE(json.isMember("p_s_e_t_s"));
    // Only Etics is counted, so PSETS is recognised as the known block in spite of its capitals.
    EXPECT_EQ(generic, 1);
    EXPECT_FALSE(json.isMember("ifc_properties"));

    // An empty text is read without error, as the helper checks, and gives no "properties" key.
    const Json::Value empty = JsonOfDocument("");
    EXPECT_FALSE(empty.isMember("properties"));
}

TEST(UserDataJsonDocument, AUniqueAndAMultiValuedPropertyOfOneNameShareOneArray)
{
    const Json::Value json = JsonOfDocument("<KorvexUserData><Properties><Unique><L>u</L></Unique>"
                                            "<Multiple><L>x</L><M>m</M><L>y</L></Multiple></Properties></KorvexUserData>");
    // The unique value comes first, followed by the multi-valued ones in document order. "M" has a
    // single value and is still an array, because it comes from the Multiple holder.
    EXPECT_EQ(json["properties"]["unique"], JsonOf(R"({"L": ["u", "x", "y"], "M": ["m"]})"));
}

TEST(UserDataJsonDocument, IfcPropertiesAreNormalisedIntoTheirJson)
{
    KorvexUserData data;
    ASSERT_EQ(data.ReadFromMemory(DocumentWithBlocks("<IFCPROPERTIES/><IfcProperties><IFCProperties><Updated>2019-01-01 00:00:00"
                                             "</Updated></IFCProperties></IfcProperties>")
                                      .c_str()),
        0);
    Json::Value json;
    // The result is 0 because neither of the two blocks goes through the generic rule.
    EXPECT_EQ(data.ToJson(json), 0);
    EXPECT_EQ(json["ifc_properties"]["updated"], Json::Value("2019-01-01 00:00:00"));
    // Export changes the document here: Updated has moved out of the nested IFCProperties into the
    // block itself, and the emptied inner element stays. The first block, written in capitals, is
    // left as it was.
    EXPECT_EQ(Printed(data), DocumentWithBlocks("<IFCPROPERTIES /><IfcProperties><IFCProperties /><Updated>2019-01-01 00:00:00"
                                        "</Updated></IfcProperties>"));
}

// The json text is the value of the "unique" member. The printed text is the Unique element
// expected from a document that starts with A as "old" and B as "keep".
struct ValueCase {
    const char* name;
    const char* json;
    const char* printedUnique;
};

TEST(UserDataJsonSetFrom, UniquePropertyValueKinds)
{
    // Null deletes the property, whereas a boolean, an array or an object without "value" leaves
    // the old text. A whole number such as 2.0 is stored without a fraction. 18446744073709551615
    // does not fit a signed 64-bit integer, so it is written as a real with 15 significant digits.
    // In an object, "value" gives the text and the other members become attributes in key order,
    // null as an empty one.
    const ValueCase cases[] = {
        {"null removes", R"({"A": null})", "<Unique><B>keep</B></Unique>"},
        {"2.0 stores an integer", R"({"A": 2.0})", "<Unique><A>2</A><B>keep</B></Unique>"},
        {"2.5 stores a real", R"({"A": 2.5})", "<Unique><A>2.5</A><B>keep</B></Unique>"},
        {"a negative integer", R"({"A": -3})", "<Unique><A>-3</A><B>keep</B></Unique>"},
        {"beyond 64 bits as a real", R"({"A": 18446744073709551615})",
            "<Unique><A>1.84467440737096e+19</A><B>keep</B></Unique>"},
        {"true changes nothing", R"({"A": true})", "<Unique><A>old</A><B>keep</B></Unique>"},
        {"an array changes nothing", R"({"A": [1]})", "<Unique><A>old</A><B>keep</B></Unique>"},
        {"an object without value changes nothing", R"({"A": {"unit": "m"}})", "<Unique><A>old</A><B>keep</B></Unique>"},
        {"an object with value", R"({"A": {"value": "v", "unit": "m", "n": 1, "z": null}})",
            "<Unique><A n=\"1\" unit=\"m\" z=\"\">v</A><B>keep</B></Unique>"},
        {"a string", R"({"A": "s & t"})", "<Unique><A>s &amp; t</A><B>keep</B></Unique>"},
        {"a new property", R"({"C": "c"})", "<Unique><A>old</A><B>keep</B><C>c</C></Unique>"},
        {"an empty name changes nothing", R"({"": "x"})", "<Unique><A>old</A><B>keep</B></Unique>"},
    };
    for (const ValueCase& c : cases) {
        KorvexUserData data;
        ASSERT_EQ(data.ReadFromMemory("<KorvexUserData><Properties><Unique><A>old</A><B>keep</B></Unique></Properties>"
                                      "</KorvexUserData>"),
            0);
        Json::Value in;
        in["properties"]["unique"] = JsonOf(c.json);
        // The import reads "unique" alone, so no Multiple holder may appear in the printed
        // document.
        in["properties"]["multiple"] = JsonOf(R"({"M": ["ignored"]})");
        data.SetFromJson(in);
        EXPECT_EQ(Printed(data), std::string("<KorvexUserData version=\"1.0\"><Properties>") + c.printedUnique +
                "</Properties><CustomProperties /></KorvexUserData>")
            << c.name;
        ExpectReadsBack(data);
    }
}

TEST(UserDataJsonSetFrom, NamesThatCannotBeReadBackAreRefusedAndTheDocumentStillReads)
{
    const char* badNames[] = {"two words", "1st", "a<b", "<x/>", ":colon", "-dash", "quote\"", "", "a\u0001"};
    const char* goodNames[] = {"_x", "a-b.c:d", "Žluť", "x1"};
    // One place where a key of the JSON input turns into an XML name. The function builds an input
    // with the tested key in that place; a lambda without captures converts to the plain function
    // pointer.
    struct Place {
        const char* name;
        Json::Value (*json)(const std::string& key);
    };
    const Place places[] = {
        {"unique property",
            [](const std::string& key) {
                Json::Value in;
                in["properties"]["unique"][key] = "v";
                return in;
            }},
        {"property attribute",
            [](const std::string& key) {
                Json::Value in;
                // Without "value" the object would change nothing, and the attribute under test
                // would never be reached.
                in["properties"]["unique"]["P"]["value"] = "v";
                in["properties"]["unique"]["P"][key] = "a";
                return in;
            }},
        {"property-set attribute",
            [](const std::string& key) {
                Json::Value in;
                // A set without a properties object is skipped whole, so the empty one is needed
                // for the attribute to be looked at.
                in["psets"]["g"]["properties"] = Json::Value(Json::objectValue);
                in["psets"]["g"][key] = "a";
                return in;
            }},
        {"set property attribute",
            [](const std::string& key) {
                Json::Value in;
                in["psets"]["g"]["properties"]["p"]["Value"] = "v";
                in["psets"]["g"]["properties"]["p"][key] = "a";
                return in;
            }},
    };
    for (const Place& place : places) {
        for (const char* name : badNames) {
            SCOPED_TRACE(std::string(place.name) + " [" + name + "]");
            KorvexUserData data;
            data.GetProperties();
            // An empty name of a unique property is ignored without an exception, while an empty
            // attribute name is refused in the other three places.
            if (*name == '\0' && std::string(place.name) == "unique property")
                data.SetFromJson(place.json(name)); // the rule for an empty property name: nothing
            else
                EXPECT_THROW(data.SetFromJson(place.json(name)), KXException);
            // Runs after the exception as well: an import that stops halfway must still leave a
            // document that can be read.
            ExpectReadsBack(data);
        }
        for (const char* name : goodNames) {
            SCOPED_TRACE(std::string(place.name) + " [" + name + "]");
            KorvexUserData data;
            EXPECT_NO_THROW(data.SetFromJson(place.json(name)));
            // Looks for the name in the output, since a silently dropped key would not throw
            // either.
            EXPECT_NE(Printed(data).find(name), std::string::npos);
            ExpectReadsBack(data);
        }
    }
}

TEST(UserDataJsonSetFrom, AKeyWithAZeroByteIsRefusedWhole)
{
    KorvexUserData data;
    Json::Value in;
    // The length of 3 keeps the zero byte in the key. Cut off at that byte it would be "a", a
    // valid name, and the value would land in the wrong property.
    in["properties"]["unique"][std::string("a\0b", 3)] = "v";
    EXPECT_THROW(data.SetFromJson(in), KXException);
    ExpectReadsBack(data);
}

TEST(UserDataJsonSetFrom, ElementSynchronisationSettingsApplyToAnyElement)
{
    struct Case {
        const char* name;
        const char* json;
        std::function<void(const ElementSynchronisationInfo&)> check;
    };
    // Only a number sets the position reference: the text "100" leaves -9999, while the side
    // "center" gives 50. Flags accept true and the numbers 1 and 2, and false clears them. Members
    // that are not named keep the value from the document: SyncLength stays set, and the offset
    // keeps y at 7 while x goes from 3 to 1.5 and z from 9 to -2.
    const Case cases[] = {
        {"position reference as text", R"({"position_reference": "100"})",
            [](const ElementSynchronisationInfo& info) { EXPECT_EQ(info.positionReference, -9999); }},
        {"position reference as number", R"({"position_reference": 100})",
            [](const ElementSynchronisationInfo& info) { EXPECT_EQ(info.positionReference, 100); }},
        {"position reference by side", R"({"position_reference": "center"})",
            [](const ElementSynchronisationInfo& info) { EXPECT_EQ(info.positionReference, 50); }},
        {"flags", R"({"sync_heading": true, "sync_floor": 2, "flipped_mirror": 1, "sync_height": false})",
            [](const ElementSynchronisationInfo& info) {
                EXPECT_TRUE(info.syncHeading);
                EXPECT_TRUE(info.syncFloor);
                EXPECT_TRUE(info.flippedMirror);
                EXPECT_FALSE(info.syncHeight);
                EXPECT_TRUE(info.syncLength) << "not named, kept";
            }},
        {"position offset", R"({"position_offset": {"x": 1.5, "z": -2}})",
            [](const ElementSynchronisationInfo& info) {
                EXPECT_EQ(info.positionOffset.x, 1.5);
                EXPECT_EQ(info.positionOffset.y, 7.0);
                EXPECT_EQ(info.positionOffset.z, -2.0);
            }},
        {"target is ignored", R"({"target": "OTHER", "parent": "P2", "sync_position": "cartesian"})",
            [](const ElementSynchronisationInfo& info) {
                EXPECT_STREQ(info.parent, "P2");
                EXPECT_EQ(info.positionMode, ElementSynchronisationInfo::EPositionCartesian);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KorvexUserData data;
        // Begins with settings bound to the element E1, so the checks can tell kept values from
        // replaced ones.
        ASSERT_EQ(data.ReadFromMemory(DocumentWithBlocks("<ElementSynchronisation><Target>E1</Target><Parent>P</Parent>"
                                                 "<SyncLength>1</SyncLength><PositionOffset x='3' y='7' z='9'/>"
                                                 "</ElementSynchronisation>")
                                          .c_str()),
            0);
        Json::Value in;
        in["element_synchronisation"] = JsonOf(c.json);
        data.SetFromJson(in);
        // The import drops the stored Target, even when the input names one. The settings then
        // apply to whatever element id is asked for, which is why "ANY" gets them below.
        EXPECT_EQ(Printed(data).find("<Target>"), std::string::npos) << "written back without an element id";
        const ElementSynchronisationInfo info = data.GetElementSynchronisation("ANY");
        EXPECT_TRUE(info.applies);
        c.check(info);
        ExpectReadsBack(data);
    }
}

TEST(UserDataJsonSetFrom, IfcPropertiesAreNormalisedButNeverRead)
{
    KorvexUserData data;
    data.SetFromJson(JsonOf(R"({"ifc_properties": {"psets": {"X": {}}}, "other": 1})"));
    // The key alone creates the block, with an empty Updated in it; the sets given under it do not
    // arrive, and the unknown key "other" leaves no trace.
    EXPECT_EQ(Printed(data), DocumentWithBlocks("<IfcProperties><Updated /></IfcProperties>"));
    // An input that is not an object is accepted without an exception and changes nothing.
    data.SetFromJson(JsonOf("[1, 2]"));
    EXPECT_EQ(Printed(data), DocumentWithBlocks("<IfcProperties><Updated /></IfcProperties>"));
}

} // namespace
