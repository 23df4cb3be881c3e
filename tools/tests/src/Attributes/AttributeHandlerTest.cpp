// The attribute routes of the tools add-on against a project of the host
// stand-in: listings, single reads, ids, sets in one undo step and user data.
#include <functional>

#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "Api/KorvexModuleIds.h"
#include "Attributes/AttributeHandler.h"
#include "GS/TimeRecord.h"
#include "src/Attributes/AttributeRouteFixture.h"
#include "UserData/KorvexUserData.h"
#include "UserData/KorvexXMLProperties.h"

using namespace korvex::test;

namespace {

// A stored user-data document with one property.
std::string UserDataText(const std::string& value)
{
    // The text comes from Serialize and not from a literal, so the tests store a document in the
    // form the class itself writes.
    KorvexUserData document;
    document.GetProperties().SetUniquePropertyValue("guid", value);
    std::string text;
    document.Serialize(text);
    return text;
}

Json::Value UserDataJson(const std::string& value)
{
    // The value goes through the stored text and back before it becomes JSON, so the expectation
    // is that of a document read from storage and not of one just filled in.
    KorvexUserData document;
    document.ReadFromMemory(UserDataText(value).c_str());
    Json::Value json;
    document.ToJson(json);
    return json;
}

// A library part with the fields the routes address it by. Index and unique id are given
// separately because the object route accepts either; the parent id is the same for each part and
// is looked for in the details later.
HostProject::LibraryPart Part(Int32 index, const std::string& id, const std::string& name)
{
    HostProject::LibraryPart part;
    part.index = index;
    part.uniqueId = id;
    part.parentId = "{P}";
    part.documentName = GS::UniString::FromUtf8(name);
    return part;
}

class AttributeHandlerTest : public AttributeRouteTest {};

// One request against a project of its own: build fills the project before it opens, status is the
// expected HTTP status, and check looks at the parsed answer.
struct RequestCase {
    const char* name;
    std::function<void(HostProject::ProjectBuilder&)> build;
    const char* path;
    int status;
    std::function<void(const Json::Value&)> check;
};

// Each row opens a new project and sends one read. Together the rows fix how an id is understood,
// when the header stands at the top of the answer or under "header", and what a failed read
// answers.
TEST_F(AttributeHandlerTest, ReadsAsTheCatalogueExpects)
{
    const std::vector<RequestCase> cases {
        {"no layers answer an empty object", [](auto&) {}, "attribute/layer", 200,
            [](const Json::Value& a) { EXPECT_EQ(a, ParseJson(R"({"attributes": {}})")); }},
        {"no layers with the array flag answer an empty array", [](auto&) {}, "attribute/layer?array=1", 200,
            [](const Json::Value& a) { EXPECT_EQ(a, ParseJson(R"({"attributes": []})")); }},
        {"a deleted layer in the middle leaves no entry and no error",
            [](auto& b) {
                b.AddLayer("A");
                b.AddLayer("B");
                b.AddLayer("C");
                // Deleting does not renumber: the layers created as 1, 2 and 3 leave 1 and 3, and
                // the listing uses these indices as its member names.
                b.DeleteAttribute(Host::LayerAttribute, 2);
            },
            "attribute/layer", 200,
            [](const Json::Value& a) {
                EXPECT_EQ(a["attributes"].getMemberNames(), (std::vector<std::string> {"1", "3"}));
                EXPECT_EQ(a["attributes"]["3"]["name"], "C");
                EXPECT_FALSE(a.isMember("error"));
            }},
        {"a texture by id answers null", [](auto&) {}, "attribute/texture/5", 200,
            [](const Json::Value& a) { EXPECT_TRUE(a.isNull()); }},
        {"an object by unique id",
            [](auto& b) {
                b.AddLibraryPart(Part(1, "{AAA}", "Chair"));
                b.AddLibraryPart(Part(2, "{BBB}", "Table"));
            },
            "attribute/object/{BBB}", 200,
            [](const Json::Value& a) {
                EXPECT_EQ(a["header"]["name"], "Table");
                EXPECT_EQ(a["header"]["id"], "{BBB}");
            }},
        {"an object by index",
            [](auto& b) {
                b.AddLibraryPart(Part(1, "{AAA}", "Chair"));
                b.AddLibraryPart(Part(2, "{BBB}", "Table"));
            },
            "attribute/object/1", 200, [](const Json::Value& a) { EXPECT_EQ(a["header"]["id"], "{AAA}"); }},
        {"a unique id that begins with digits is no index",
            [](auto& b) {
                // Reading digits up to the first letter would give 2 here and find the table. An
                // id counts as an index only when it consists of digits throughout.
                b.AddLibraryPart(Part(1, "2A5F0E31-0D83-4C51-9E3B-1A0C5E6A0001", "Chair"));
                b.AddLibraryPart(Part(2, "{BBB}", "Table"));
            },
            "attribute/object/2A5F0E31-0D83-4C51-9E3B-1A0C5E6A0001", 200,
            [](const Json::Value& a) { EXPECT_EQ(a["header"]["name"], "Chair"); }},
        {"an index with leading zeros is an index",
            [](auto& b) {
                // Leading zeros do not change the number: 0002 is 2 and finds the second part.
                b.AddLibraryPart(Part(1, "{AAA}", "Chair"));
                b.AddLibraryPart(Part(2, "{BBB}", "Table"));
            },
            "attribute/object/0002", 200, [](const Json::Value& a) { EXPECT_EQ(a["header"]["name"], "Table"); }},
        {"a number past the host's indices names no part",
            [](auto& b) { b.AddLibraryPart(Part(1, "{AAA}", "Chair")); }, "attribute/object/4294967297", 500,
            [](const Json::Value& a) {
                // 4294967297 is 2 to the power of 32 plus 1. Cut to 32 bits it would be 1 and
                // wrongly find the chair, so the number must be refused before it is narrowed. The
                // 26 digits of the next row do not fit 64 bits either and must end in the same
                // error.
                EXPECT_EQ(a["error"], APIERR_BADINDEX);
                EXPECT_FALSE(a.isMember("header"));
            }},
        {"a number past any integer names no part",
            [](auto& b) { b.AddLibraryPart(Part(1, "{AAA}", "Chair")); },
            "attribute/object/99999999999999999999999999", 500,
            [](const Json::Value& a) { EXPECT_EQ(a["error"], APIERR_BADINDEX); }},
        {"an unknown unique id is not found", [](auto&) {}, "attribute/object/{CCC}", 500,
            [](const Json::Value& a) {
                // Text that is no number is looked up as a unique id, so the error is that of a
                // bad name and not that of a bad index.
                EXPECT_EQ(a["error"], APIERR_BADNAME);
                EXPECT_EQ(a["error_message"], "requested object can't be found");
            }},
        {"details on a pen table name the custom pens",
            [](auto& b) { b.AddAttribute(Host::PenTableAttribute, "\x14"); }, "attribute/pen_table/1?details=1", 200,
            [](const Json::Value& a) { EXPECT_EQ(a["header"]["name"], "Custom pens"); }},
        {"a layer without details has its header at the top", [](auto& b) { b.AddLayer("Walls", 0x3); },
            "attribute/layer/1", 200,
            [](const Json::Value& a) {
                // Without details the header's members are the answer itself; other reads in this
                // file find them under "header". The layer was built with flags, and still none
                // are written here.
                EXPECT_EQ(a["name"], "Walls");
                EXPECT_EQ(a["id"], 1);
                EXPECT_FALSE(a.isMember("flags")) << "no flag table without details";
            }},
        {"a byte name loses what the default code page cannot hold", [](auto& b) { b.AddLayer("Stěna 中"); },
            "attribute/layer/1", 200, [](const Json::Value& a) { EXPECT_EQ(a["name"], "Stěna ?"); }},
        {"the modification time and GUID when the host has them",
            [](auto& b) {
                API_Attribute record;
                record.header.modificationTime = 1700000000;
                b.AddAttribute(Host::FontAttribute, "Arial", record);
            },
            "attribute/font/1", 200,
            [](const Json::Value& a) {
                // 1700000000 seconds is 22:13:20 on 14 November 2023 in UTC. The text is in local
                // time, so the day may be the 14th or the 15th and hours and minutes are left
                // open, while the seconds stay 20. The GUID has 32 digits and 4 hyphens, 36
                // characters.
                EXPECT_THAT(a["modified"].asString(), testing::MatchesRegex("2023-11-1[45] [0-9][0-9]:[0-9][0-9]:20\\.000"));
                EXPECT_EQ(a["guid"].asString().size(), 36u);
            }},
        {"a modification time past what milliseconds count shows the host's error, as any time that does not split",
            [](auto& b) {
                API_Attribute record;
                // As a signed 64-bit number this value would be negative, so it is already out of
                // range before it is turned into milliseconds.
                record.header.modificationTime = 0xF000000000000000;
                b.AddAttribute(Host::FontAttribute, "Arial", record);
                // This one fits as seconds but not as milliseconds: times 1000 it is 9.3e18, and a
                // signed 64-bit integer ends near 9.22e18.
                record.header.modificationTime = 9300000000000000;
                b.AddAttribute(Host::FontAttribute, "Courier", record);
            },
            "attribute/font", 200,
            [](const Json::Value& a) {
                // The error number stands as text where the date would be. The entry itself stays,
                // and the listing still answers 200.
                EXPECT_EQ(a["attributes"]["1"]["modified"], std::to_string(GS::TimeNotSplit));
                EXPECT_EQ(a["attributes"]["2"]["modified"], std::to_string(GS::TimeNotSplit));
            }},
        {"a line type without details writes its flag table",
            [](auto& b) {
                API_Attribute record;
                record.header.flags = 0x2;
                b.AddAttribute(Host::LineTypeAttribute, "Dashed", record);
            },
            "attribute/line/1", 200,
            [](const Json::Value& a) {
                // Unlike a layer, a line type writes its flags even without details. A flag whose
                // bit is not set is left out and not written as false.
                EXPECT_EQ(a["flags"], 2);
                EXPECT_EQ(a["is_scale_with_plan"], true);
                EXPECT_FALSE(a.isMember("is_fix_scale"));
            }},
    };
    for (const RequestCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new builder for each row, or the attributes and parts of the rows before would be in
        // this project too and shift its indices.
        builder = HostProject::ProjectBuilder();
        row.build(builder);
        Open();
        row.check(Get(row.path, row.status));
    }
}

TEST_F(AttributeHandlerTest, UserDataFiltersAndMembers)
{
    builder.AddLayer("With");
    builder.AddLayer("Without");
    Open();
    // Only the first layer gets user data, so each of the two filter values has exactly one layer
    // to find.
    StoreUserData(Host::LayerAttribute, 1, UserDataText("g1"));

    const Json::Value with = Get("attribute/layer?filter_user_data=1");
    EXPECT_EQ(with["attributes"].getMemberNames(), std::vector<std::string> {"1"});
    const Json::Value without = Get("attribute/layer?filter_user_data=0");
    EXPECT_EQ(without["attributes"].getMemberNames(), std::vector<std::string> {"2"});

    const Json::Value read = Get("attribute/layer/1?user_data=1");
    EXPECT_EQ(read["user_data"], UserDataJson("g1"));
    EXPECT_EQ(read["header"]["name"], "With");
    // A layer without stored user data is no error: the member is simply absent. The header still
    // stands under "header", because that follows from the request and not from what was found.
    const Json::Value none = Get("attribute/layer/2?user_data=1");
    EXPECT_FALSE(none.isMember("user_data"));
    EXPECT_FALSE(none.isMember("error"));
    EXPECT_EQ(none["header"]["name"], "Without");
}

// One attribute that cannot be read turns the status to 500 but does not cut the list short: its
// entry holds the error, and the other entries are complete.
TEST_F(AttributeHandlerTest, AFailedLastIndexAnswers500WithTheCompleteList)
{
    builder.AddLayer("A");
    builder.AddLayer("B");
    Open();
    // The failure is bound to this one attribute and to the name of the host call, so reading the
    // first layer still works.
    Attribute(Host::LayerAttribute, 2).failingCalls["ACAPI_Attribute_Get"] = APIERR_GENERAL;
    const Json::Value answer = Get("attribute/layer", 500);
    EXPECT_EQ(answer["attributes"]["1"]["name"], "A");
    EXPECT_EQ(answer["attributes"]["2"]["error"], APIERR_GENERAL);
    EXPECT_EQ(answer["attributes"]["2"]["error_message"], "Failed to get attribute data");
}

// A post without an id creates an attribute. The new id comes back as text, and the creation is
// one undo step: a single undo takes the project back to one layer.
TEST_F(AttributeHandlerTest, CreatesFromAHeaderAndAnswersTheId)
{
    builder.AddLayer("A");
    Open();
    const Json::Value answer = Post("attribute/layer/", R"({"header": {"name": "X"}})");
    EXPECT_EQ(answer["id"], "2");
    EXPECT_EQ(Attribute(Host::LayerAttribute, 2).name.ToUtf8(), "X");
    EXPECT_EQ(Host().Undo().StepNames(), std::vector<std::string> {"Update attribute"});
    EXPECT_TRUE(Host().Undo().Undo(Project()));
    EXPECT_EQ(Project().AttributeCount(Host::LayerAttribute), 1);
}

TEST_F(AttributeHandlerTest, DetailsOnOtherKindsFailTheSet)
{
    builder.AddFill("Solid", 2);
    Open();
    // The whole project is compared before and after, so a partial write anywhere in it would
    // show.
    const std::string before = Dump();
    EXPECT_THAT(FailingPost("attribute/fill/1", R"({"details": {"type": "solid"}})"),
        testing::HasSubstr("Unknown error code. (-2)"));
    EXPECT_EQ(Dump(), before);
    // A failed set must also leave no empty step in the undo list.
    EXPECT_TRUE(Host().Undo().StepNames().empty());
}

// The message holds the host's text for the error followed by its number in parentheses, and the
// failed change leaves neither a trace in the project nor an undo step.
TEST_F(AttributeHandlerTest, AFailingHostStepReportsItsErrorText)
{
    builder.AddLayer("A");
    Open();
    Attribute(Host::LayerAttribute, 1).failingCalls["ACAPI_Attribute_Modify"] = APIERR_NOTMINE;
    const std::string before = Dump();
    EXPECT_THAT(FailingPost("attribute/layer/1", R"({"details": {"is_locked": true}})"),
        testing::HasSubstr("The database item is not in the users workspace. (" + std::to_string(APIERR_NOTMINE) + ")"));
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(Host().Undo().StepNames().empty());
}

// Index 1 exists in this project, and several of the ids would reach it if they were read
// carelessly, so each id is tried for reading and for writing.
TEST_F(AttributeHandlerTest, OnlyADecimalIdFrom1To32767AddressesAnAttribute)
{
    builder.AddLayer("A");
    Open();
    const std::string before = Dump();
    // 65537 cut to 16 bits is 1, and 32768 is the first number past a signed 16-bit index. "1x",
    // "+1" and "%201", which is a blank and a 1, would all be taken as 1 by a parser such as
    // strtol.
    for (const char* id : {"65537", "0", "-1", "abc", "1x", "32768", "+1", "%201"}) {
        SCOPED_TRACE(id);
        const Json::Value read = Get(std::string("attribute/layer/") + id, 500);
        EXPECT_EQ(read["error"], APIERR_BADINDEX);
        EXPECT_EQ(read["error_message"], "Failed to get attribute data");
        const HttpResponse set = Request("POST", std::string("attribute/layer/") + id, R"({"header": {"name": "Z"}})");
        EXPECT_EQ(set.status, 500) << set.body;
        EXPECT_NE(set.body.find(std::to_string(APIERR_BADINDEX)), std::string::npos) << set.body;
        // Checked within the loop, so a write that slipped through is reported with the id that
        // caused it.
        EXPECT_EQ(Dump(), before);
    }
    // An empty id is not a bad id: reading lists the attributes and posting creates one.
    EXPECT_EQ(Get("attribute/layer/")["attributes"].size(), 1u) << "an empty id lists";
    EXPECT_EQ(Post("attribute/layer/", R"({"header": {"name": "Z"}})")["id"], "2") << "an empty id creates";
}

// What a read with details gives must be accepted by a post and change nothing. The fields hold
// values of their own, so one that is lost or written to the wrong place would show in the dump.
TEST_F(AttributeHandlerTest, ALayerAndABuildingMaterialPostedBackLeaveTheModelUnchanged)
{
    builder.AddLayer("Walls", 0x21);
    Host::BuildingMaterialData data;
    data.connectionPriority = 7;
    data.density = 2400.0;
    data.heatCapacity = 880.0;
    data.thermalConductivity = 1.6;
    data.embodiedEnergy = 1.1;
    data.embodiedCarbon = 0.13;
    data.showUncutLines = true;
    data.noCollisionDetection = true;
    builder.AddBuildingMaterial("Concrete", data);
    Open();
    // These go into the opened project directly, after the builder has done its part and before
    // the dump that serves as the reference.
    Attribute(Host::LayerAttribute, 1).record.layer.connectionClass = 4;
    Attribute(Host::BuildingMaterialAttribute, 1).manufacturer = GS::UniString::FromUtf8("Maker");
    Attribute(Host::BuildingMaterialAttribute, 1).description = GS::UniString::FromUtf8("Heavy");
    const std::string before = Dump();

    const Json::Value layer = Get("attribute/layer/1?details=1");
    Json::Value layerPost;
    // The layer's whole answer is put under "details", while the material's answer is posted back
    // just as it was read. Both ways must leave the project as it was.
    layerPost["details"] = layer;
    Post("attribute/layer/1", layerPost.toStyledString());
    const Json::Value material = Get("attribute/building_material/1?details=1");
    Post("attribute/building_material/1", material.toStyledString());
    EXPECT_EQ(Dump(), before);

    Json::Value without = material;
    // A group that is missing from the post keeps its stored values: the priority goes from 7 to 9
    // while density, conductivity and carbon remain as they were.
    without["details"].removeMember("physical_properties");
    without["details"]["connection_priority"] = 9;
    Post("attribute/building_material/1", without.toStyledString());
    const Host::BuildingMaterialData& kept = Attribute(Host::BuildingMaterialAttribute, 1).record.buildingMaterial;
    EXPECT_EQ(kept.connectionPriority, 9);
    EXPECT_EQ(kept.density, 2400.0);
    EXPECT_EQ(kept.thermalConductivity, 1.6);
    EXPECT_EQ(kept.embodiedCarbon, 0.13);
}

TEST_F(AttributeHandlerTest, TheWriterReadsTheCataloguesOwnNames)
{
    builder.AddLayer("Walls");
    builder.AddBuildingMaterial("Brick");
    Open();
    Post("attribute/layer/1", R"({"details": {"connectionClass": 3, "is_hidden": true}})");
    EXPECT_EQ(Attribute(Host::LayerAttribute, 1).record.layer.connectionClass, 3);
    // The post names no flags; the 0x1 comes from is_hidden alone.
    EXPECT_EQ(Attribute(Host::LayerAttribute, 1).record.header.flags, 0x1);
    Post("attribute/building_material/1",
        R"({"details": {"participate_in_collision": false, "physical_properties": {"density": 1800, "heat_capacity": 840}}})");
    const Host::BuildingMaterialData& data = Attribute(Host::BuildingMaterialAttribute, 1).record.buildingMaterial;
    EXPECT_EQ(data.density, 1800.0);
    EXPECT_EQ(data.heatCapacity, 840.0);
    // The JSON and the record say this in opposite senses: participating false is stored as
    // noCollisionDetection true.
    EXPECT_TRUE(data.noCollisionDetection);
}

// Follows one document through its life: stored, read, replaced, left alone by an empty post, and
// removed along with its last property.
TEST_F(AttributeHandlerTest, UserDataIsReadStoredAndRemovedThroughTheBase)
{
    builder.AddLayer("A");
    Open();
    StoreUserData(Host::LayerAttribute, 1, UserDataText("old"));
    EXPECT_EQ(Get("attribute/layer/1?user_data=1")["user_data"], UserDataJson("old"));

    Json::Value post;
    post["user_data"] = UserDataJson("new");
    // The post changes the one property both documents share, so "old" must be gone in the next
    // read.
    Post("attribute/layer/1", post.toStyledString());
    EXPECT_EQ(Get("attribute/layer/1?user_data=1")["user_data"], UserDataJson("new"));

    // Only what the JSON names changes; null removes a property, and the last one
    // gone removes the stored user data.
    Post("attribute/layer/1", R"({"user_data": {}})");
    EXPECT_EQ(Get("attribute/layer/1?user_data=1")["user_data"], UserDataJson("new"));
    Post("attribute/layer/1", R"({"user_data": {"properties": {"unique": {"guid": null}}}})");
    // Checked in the project as well as through the route, because an empty document left in
    // storage could also read as no user data.
    EXPECT_FALSE(HasUserData(Host::LayerAttribute, 1));
    EXPECT_FALSE(Get("attribute/layer/1?user_data=1").isMember("user_data"));
}

// A post is merged into the stored document. Of the unique properties, guid is not named and
// stays, Manufacturer is overwritten, and KX_A is added.
TEST_F(AttributeHandlerTest, PostedUserDataIsAppliedToTheStoredDocumentAsAnElementsIs)
{
    builder.AddFill("Brick");
    Open();
    KorvexUserData stored;
    stored.GetProperties().SetUniquePropertyValue("guid", std::string("K-FILL-BRICK"));
    stored.GetProperties().SetUniquePropertyValue("Manufacturer", std::string("Korvex"));
    // Data outside the properties, to show that a post which names only properties leaves the rest
    // of the document alone.
    stored.GetData("Etics").SetAttribute("kind", "anchor");
    std::string text;
    stored.Serialize(text);
    StoreUserData(Host::FillAttribute, 1, text);

    Post("attribute/fill/1", R"({"user_data": {"properties": {"unique": {"KX_A": "v1", "Manufacturer": "Other"}}}})");
    const Json::Value read = Get("attribute/fill/1?user_data=1")["user_data"];
    EXPECT_EQ(read["properties"]["unique"],
        ParseJson(R"({"guid": "K-FILL-BRICK", "Manufacturer": "Other", "KX_A": "v1"})"));
    EXPECT_EQ(read["etics"]["kind"], "anchor");
}

// Calls the handler directly, without a request, to fix its return values: 0 when done or when
// there is nothing to read, -1 for a kind that has no user data, and the host's error for a bad id
// when writing.
TEST_F(AttributeHandlerTest, TheUserDataOperationsAddressAttributesByKindAndId)
{
    builder.AddLayer("A");
    Open();
    StoreUserData(Host::LayerAttribute, 1, UserDataText("g"));
    AttributeHandler handler;
    KorvexUserData stored;
    EXPECT_EQ(handler.GetAttributeUserData(EAttributeLayer, "1", stored), 0);
    EXPECT_FALSE(stored.IsDefault());
    KorvexUserData none;
    // Reading is lenient: an id that is no number and an index without an attribute both give 0
    // and leave the document at its default.
    EXPECT_EQ(handler.GetAttributeUserData(EAttributeLayer, "abc", none), 0);
    EXPECT_EQ(handler.GetAttributeUserData(EAttributeLayer, "7", none), 0);
    EXPECT_TRUE(none.IsDefault());
    EXPECT_EQ(handler.GetAttributeUserData(EAttributeTexture, "1", none), -1);
    // Writing is strict where reading is not. 65537 would be layer 1 if it were cut to 16 bits,
    // and its user data would be overwritten.
    EXPECT_EQ(handler.SetAttributeUserData(EAttributeLayer, "65537", stored), APIERR_BADINDEX);
    EXPECT_EQ(handler.SetAttributeUserData(EAttributeObject, "1", stored), -1);
    // Storing a default document removes the stored entry, so no empty user data remains.
    EXPECT_EQ(handler.SetAttributeUserData(EAttributeLayer, "1", KorvexUserData()), 0);
    EXPECT_FALSE(HasUserData(Host::LayerAttribute, 1));
}

// Bytes stored under version 2 must survive. A post without user data may still change the
// attribute around them.
TEST_F(AttributeHandlerTest, UserDataOfANewerVersionIsLeftAlone)
{
    builder.AddLayer("A");
    Open();
    StoreUserData(Host::LayerAttribute, 1, "newer bytes", 2);

    Post("attribute/layer/1", R"({"header": {"flags": 2}})");
    EXPECT_EQ(Attribute(Host::LayerAttribute, 1).record.header.flags, 2);
    EXPECT_EQ(Attribute(Host::LayerAttribute, 1).userData.at(KorvexIds::Base).bytes, "newer bytes");

    const std::string before = Dump();
    // Even an empty user_data object is refused here, though it is harmless on a document of the
    // known version. The refusal covers the whole post: the flags sent along with it are not
    // written either.
    EXPECT_THAT(FailingPost("attribute/layer/1", R"({"header": {"flags": 0}, "user_data": {}})"),
        testing::HasSubstr("(3)"));
    EXPECT_EQ(Dump(), before);
}

// Unlike an attribute that fails, which gets an entry with its error, a part that cannot be read
// has no entry in the list, and the other parts keep their own indices.
TEST_F(AttributeHandlerTest, ALibraryPartThatCannotBeReadIsLeftOut)
{
    builder.AddLibraryPart(Part(1, "{A}", "One"));
    HostProject::LibraryPart broken = Part(2, "{B}", "Two");
    // Set before the part is added, as the builder is given the part as it then stands.
    broken.failingCalls["ACAPI_LibPart_Get"] = APIERR_GENERAL;
    builder.AddLibraryPart(broken);
    HostProject::LibraryPart third = Part(3, "{C}", "Three");
    third.fileName = "three.gsm";
    third.location = "/lib/three.gsm";
    third.version = 40;
    builder.AddLibraryPart(third);
    Open();
    const Json::Value list = Get("attribute/object?details=1");
    EXPECT_EQ(list["attributes"].getMemberNames(), (std::vector<std::string> {"1", "3"}));
    const Json::Value& details = list["attributes"]["3"]["details"];
    EXPECT_EQ(details["file_name"], "three.gsm");
    EXPECT_EQ(details["location"], "/lib/three.gsm");
    EXPECT_EQ(details["version"], 40);
    EXPECT_EQ(details["parent_id"], "{P}");
    EXPECT_EQ(details["is_placeable"], 1);
    // As an array the list has no gap: two entries for the parts 1 and 3.
    EXPECT_EQ(Get("attribute/object?array=1")["attributes"].size(), 2u);
}

// A story's height is not stored but follows from the story above it, and the numbering follows
// from a setting of the project. The member names are the story indices in both cases.
TEST_F(AttributeHandlerTest, StoriesNumberFromTheSettingAndLeaveTheLastOpen)
{
    // The project has a story of its own at level 0; these go above it.
    const std::string ground = std::to_string(builder.AddStory("Ground", 10.0));
    const std::string first = std::to_string(builder.AddStory("First", 13.0));
    const Int16 roofIndex = builder.AddStory("Roof", 15.5);
    const std::string roof = std::to_string(roofIndex);
    Open();
    // The setting is switched in the open project, so it must be read anew for each request.
    for (const bool aboveGroundOne : {false, true}) {
        SCOPED_TRACE(aboveGroundOne);
        Project().SetAboveGroundOne(aboveGroundOne);
        const Json::Value stories = Get("attribute/story");
        EXPECT_EQ(stories["above_ground_1"], aboveGroundOne ? 1 : 0);
        // Levels 10.0, 13.0 and 15.5 give 3.0 and 2.5 as the distances to the next story. The roof
        // has nothing above it and answers 0.
        EXPECT_EQ(stories["attributes"][ground]["height"], 3.0);
        EXPECT_EQ(stories["attributes"][first]["height"], 2.5);
        EXPECT_EQ(stories["attributes"][roof]["height"], 0.0);
        // Only the shown number moves by one; the index used as the member name and last_story
        // stay the same.
        EXPECT_EQ(stories["attributes"][roof]["no"], aboveGroundOne ? roofIndex + 1 : roofIndex);
        EXPECT_EQ(stories["attributes"][first]["name"], "First");
        EXPECT_EQ(stories["last_story"], roofIndex);
    }
}

// Textures have no records of their own here: the list is gathered from the surface materials that
// name a texture file.
TEST_F(AttributeHandlerTest, TexturesAreListedByFileWithTheirPictureFilter)
{
    auto material = [](const std::u16string& path, bool missing) {
        API_Attribute record;
        std::copy(path.begin(), path.end(), record.material.texturePath);
        std::copy(path.begin(), path.end(), record.material.textureName);
        record.material.texturePictureMissing = missing;
        // This status is what the listing reports as is_amibient_pattern; the member name is
        // spelled this way in the answer.
        record.material.textureStatus = 0x80;
        record.material.textureSizeX = 2.0;
        return record;
    };
    // Added before a.png on purpose for the order: the listing must still put a.png first.
    builder.AddAttribute(Host::MaterialAttribute, "B", material(u"/t/b.png", true));
    builder.AddAttribute(Host::MaterialAttribute, "A", material(u"/t/a.png", false));
    builder.AddAttribute(Host::MaterialAttribute, "None", API_Attribute {});
    builder.AddAttribute(Host::MaterialAttribute, "A again", material(u"/t/a.png", false));
    Open();
    const Json::Value all = Get("attribute/texture");
    // Four materials give two textures: "None" names no file, and "A again" names the file that
    // "A" already has. The assertion guards the entries read by position below.
    ASSERT_EQ(all["attributes"].size(), 2u);
    EXPECT_EQ(all["attributes"][0]["location"], "/t/a.png");
    EXPECT_EQ(all["attributes"][0]["is_amibient_pattern"], true);
    EXPECT_EQ(all["attributes"][0]["x_size"], 2.0);
    EXPECT_EQ(all["attributes"][1]["missing_picture"], true);
    // Asking for missing pictures leaves b.png alone, and asking for present ones leaves a.png.
    // Without the parameter both are listed.
    EXPECT_EQ(Get("attribute/texture?missing_picture=1")["attributes"].size(), 1u);
    EXPECT_EQ(Get("attribute/texture?missing_picture=0")["attributes"][0]["location"], "/t/a.png");
}

} // namespace
