/*
 * Checks the adapters that turn tables of host functions into the library's handlers for
 * attributes, status, elements and progress. Some tests build an adapter straight from a table;
 * others register functions on an add-on, start it and go through its handlers or over HTTP.
 * Several host functions note their calls in HostCalls(), which the tests compare afterwards, and
 * the JSON ones answer by replacing the string they were given. Where an entry is missing, the
 * tests expect a fixed answer or an exception.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "Diagnostics/exceptions.h"
#include "Elements/TWallInfo.h"
#include "Flat/AddonCS.h"
#include "Flat/AttributeHandlerCS.h"
#include "Flat/CompletableBase.h"
#include "Flat/CProgressWindowCS.h"
#include "Flat/ElementHandlerCS.h"
#include "Flat/FlatBorder.h"
#include "Flat/StatusHandlerCS.h"
#include "Flat/FlatHostFixture.h"

namespace korvex::test {
namespace {

using FlatHandlersTest = FlatHostFixture;

// Looks behind the opaque handle, which is valid only while the library passes a vector of strings
// under this type.
std::vector<std::string>& Ids(KXStringList* list)
{
    return *reinterpret_cast<std::vector<std::string>*>(list);
}

// Replaces the library's text with the given one, as a host does.
void Replace(KXString* json, const char16_t* text)
{
    // The old string is freed first, because overwriting the pointer would lose it. The new length
    // counts UTF-16 units up to the terminator.
    KXString_Free(*json);
    *json = KXString_Alloc(text, static_cast<int>(std::char_traits<char16_t>::length(text)));
}

// One bit per attribute type; the test below expects these two as pen and design option set. The
// bit is not the type's number: pen reaches the host as 1 but has bit 0.
int TypesPenAndDesignOptionSet()
{
    return (1 << 0) | (1 << 19);
}

TEST_F(FlatHandlersTest, SupportedTypesFollowTheMaskBits)
{
    Flat::AttributeTable table;
    table.supportedTypes = TypesPenAndDesignOptionSet;
    AttributeHandlerCS handler(table);
    // Starts with a type that the mask lacks. Layer must be gone afterwards, so the call replaces
    // the set and does not add to it.
    std::set<TAttributeType> types{EAttributeLayer};
    handler.GetSupportedTypes(types);
    EXPECT_EQ(types, (std::set<TAttributeType>{EAttributePen, EAttributeDesignOptionSet}));
}

int GetAttributeReplacing(int type, const char* id, int flags, KXString* json)
{
    // Noted before the replacement, so the test sees the text that the library passed in.
    HostCalls().Add(std::string("get ") + id + " " + std::to_string(type) + " " + std::to_string(flags) + " [" +
        Utf8(*json) + "]");
    Replace(json, u"{\"name\": \"Pen 5\"}");
    return 0;
}

int GetAttributesInvalid(int, int, KXString* json)
{
    Replace(json, u"{not json");
    return 3;
}

TEST_F(FlatHandlersTest, AttributeEntriesReceiveEmptyJsonAndMissingOnesAnswerMinusFive)
{
    Flat::AttributeTable table;
    table.getAttribute = GetAttributeReplacing;
    table.getAttributes = GetAttributesInvalid;
    AttributeHandlerCS handler(table);
    Json::Value out;
    EXPECT_EQ(handler.GetAttribute(EAttributePen, "5", 2, out), 0);
    EXPECT_EQ(out["name"].asString(), "Pen 5");
    EXPECT_EQ(HostCalls().Calls(), std::vector<std::string>{"get 5 1 2 []"});
    // Starts as an object, so the null found below proves that the failed parse cleared it and did
    // not just leave it alone.
    Json::Value all(Json::objectValue);
    EXPECT_EQ(handler.GetAttributes(EAttributePen, 0, all), 3) << "the entry's code stands";
    EXPECT_TRUE(all.isNull()) << "text that does not parse empties the value";
    std::string id;
    KorvexUserData userData;
    // The table has no function for this call or the next two, and a missing one answers -5
    // without asking the host.
    EXPECT_EQ(handler.HandleSetAttribute(EAttributePen, id, Json::Value()), -5);
    EXPECT_EQ(handler.GetAttributeUserData(EAttributePen, "5", userData), -5);
    EXPECT_EQ(handler.SetAttributeUserData(EAttributePen, "5", userData), -5);
    std::set<TAttributeType> types;
    Flat::AttributeTable empty;
    AttributeHandlerCS none(empty);
    none.GetSupportedTypes(types);
    EXPECT_TRUE(types.empty());
}

TEST_F(FlatHandlersTest, AMissingAttributeEntryAnswers500WithMinusFiveOverHttp)
{
    Create();
    // With just the mask function registered, pen counts as supported and the request gets as far
    // as the missing getter. Its -5 then turns into status 500 with the code in the body.
    AddonBase_RegisterAttributeHandler(addon, nullptr, nullptr, nullptr, TypesPenAndDesignOptionSet, nullptr, nullptr);
    Start();
    const HttpResponse response = Request("GET", "attribute/pen/1");
    EXPECT_EQ(response.status, 500);
    EXPECT_NE(response.body.find("-5"), std::string::npos) << response.body;
}

bool PensReplacing(KXString* json)
{
    HostCalls().Add("pens [" + Utf8(*json) + "]");
    Replace(json, u"[{\"index\": 1}]");
    return true;
}

bool InfoInvalid(KXString* json)
{
    // Notes whether the library filled the text in beforehand, not the text itself, so the
    // expected calls do not depend on its other content.
    HostCalls().Add("info " + std::string(Utf8(*json).find("VERSION") != std::string::npos ? "prefilled" : "empty"));
    // A lone bracket does not parse. The function still returns true, so the failure that the test
    // expects has to come from the adapter.
    Replace(json, u"]");
    return true;
}

TEST_F(FlatHandlersTest, StatusEntriesReplaceTheJsonAndInvalidTextFails)
{
    Create();
    AddonBase_RegisterStatusHandler(addon, nullptr, nullptr, PensReplacing, InfoInvalid, nullptr, nullptr);
    Start(false);
    StatusHandlerBase* status = AddonCS::FromHandle(addon)->GetStatusHandler();
    ASSERT_NE(dynamic_cast<StatusHandlerCS*>(status), nullptr);
    Json::Value pens;
    EXPECT_TRUE(status->DoGetPens(pens));
    EXPECT_EQ(pens[0]["index"].asInt(), 1);
    Json::Value info;
    EXPECT_FALSE(status->DoGetAddonInfo(info));
    EXPECT_TRUE(info.isNull());
    Json::Value selection;
    EXPECT_FALSE(status->DoGetSelection(selection, false)) << "no entry";
    EXPECT_THROW(status->DoSetSelection(Json::Value()), KXException) << "the core's refusal";
    // The first call: start-up reads the add-on info for the add-on's name.
    EXPECT_EQ(HostCalls().Calls(), (std::vector<std::string>{"info prefilled", "pens [{}\n]", "info prefilled"}));
}

TEST_F(FlatHandlersTest, ProjectNotificationsMoveTheStatusCounters)
{
    Create();
    Start(false);
    StatusHandlerBase* status = AddonCS::FromHandle(addon)->GetStatusHandler();
    // Start-up may already have moved the counters, so these two are compared with their values
    // from here.
    const int properties = status->GetStateCounter("properties");
    const int selection = status->GetStateCounter("selection");
    AddonBase_ProjectSettingsChanged(addon);
    AddonBase_SelectionChanged(addon);
    AddonBase_SelectionChanged(addon);
    EXPECT_EQ(status->GetStateCounter("properties"), properties + 1);
    // One settings change moves the properties and the pens counter; this one is checked as an
    // absolute value.
    EXPECT_EQ(status->GetStateCounter("pens"), 1);
    EXPECT_EQ(status->GetStateCounter("selection"), selection + 2);
}

// The wall group: lists "w1" and "w2", fills nothing, features 3; the slab
// group: only features, left null by its filler.
void WallList(KXStringList* ids)
{
    Ids(ids) = {"w1", "w2"};
}

void WallGet(int flags, KXElementRecord* record)
{
    // The record is a TWallInfo whose id the library has set before the call, which tells the host
    // which wall is wanted.
    HostCalls().Add("get " + std::string(static_cast<const char*>(reinterpret_cast<TWallInfo*>(record)->header.id)));
}

int WallFeatures(int type)
{
    HostCalls().Add("features " + std::to_string(type));
    return 3;
}

// The two nulls are operations this host does not offer; the test expects DeleteWalls and
// SetWallInfo to throw for them.
void FillWalls(KXElementGroup* group)
{
    *group = KXElementGroup{WallList, nullptr, WallGet, nullptr, WallFeatures};
}

// Having a filler is enough for the kind to be served, so the slab handler exists although its
// group has no functions.
void FillNothing(KXElementGroup*)
{
}

TEST_F(FlatHandlersTest, ElementGroupsForwardAndNullEntriesActAsTheDefaults)
{
    Flat::ElementTable table;
    table.fillers[Flat::WallGroup] = FillWalls;
    table.fillers[Flat::SlabGroup] = FillNothing;
    ElementHandlerCS handler(table);
    EXPECT_EQ(handler.GetRoofHandler(), nullptr) << "a kind without filler is not served";
    ASSERT_NE(handler.GetWallHandler(), nullptr);
    ASSERT_NE(handler.GetSlabHandler(), nullptr);
    EXPECT_EQ(handler.GetFeatures(EElementWall), 3);
    EXPECT_EQ(handler.GetFeatures(EElementSlab), 0) << "a null features entry";
    EXPECT_EQ(handler.GetFeatures(EElementColumn), 0) << "a group never filled";
    EXPECT_EQ(handler.GetFeatures(EElementMesh), 0);
    // Four queries, one host call: the slab group has no features function and the column kind has
    // no filler.
    EXPECT_EQ(HostCalls().Calls(), std::vector<std::string>{"features 1"}) << "the mesh asks nobody";
    std::vector<std::string> ids;
    handler.ListWalls(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"w1", "w2"}));
    EXPECT_THROW(handler.DeleteWalls(ids), KXException);
    // A missing list function throws, while a missing features function fell back to 0 above.
    EXPECT_THROW(handler.ListSlabs(ids), KXException);
    TWallInfo wall(TStringId(std::string("w9")));
    EXPECT_THROW(handler.SetWallInfo(0, &wall), KXException);
}

std::atomic<int> g_hookMode{0};
std::atomic<int> g_hookId{0};

// False declines, and the library answers the request itself. True takes over the id, which the
// host must then complete, either later from another thread or before it returns.
bool Hook(KXElementHandler* handler, KXHttpRequest* request, int id)
{
    HostCalls().Add("hook");
    switch (g_hookMode.load()) {
    case 0:
        return false;
    case 1:
        // The id is captured by value because the thread may outlive this call. The 9 is the
        // length of "from host".
        std::thread([id]() { CompleteHTTPRequest(id, 200, "from host", 9, "text/plain", nullptr); }).detach();
        return true;
    default:
        // The library prepares its usual answer in the request, and the completion then ends the
        // wait. Returning true without the completion would leave the request pending.
        ElementHandler_DefaultRequestHandle(handler, request);
        CompleteCallback_Int(id, 0);
        return true;
    }
}

struct HookCase {
    const char* name;
    int mode;
    const char* body;
    // Whether the library read the walls itself, which shows as "get w1" among the calls; false
    // where the host supplied the body.
    bool listed;
};

class FlatElementHookTest : public FlatHostFixture, public testing::WithParamInterface<HookCase> {};

TEST_P(FlatElementHookTest, TheHookAnswersDeclinesOrLetsTheLibraryAnswer)
{
    const HookCase& c = GetParam();
    g_hookMode = c.mode;
    Create();
    AddonBase_RegisterElementHandler(addon, nullptr, nullptr, FillWalls, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Hook);
    Start();
    const HttpResponse response = Request("GET", "element/wall");
    EXPECT_EQ(response.status, 200);
    EXPECT_NE(response.body.find(c.body), std::string::npos) << response.body;
    const std::vector<std::string> calls = HostCalls().Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "features 1") << "the route asks at start-up";
    // The left side is true for exactly one read of w1, so a listed case also fails if the wall is
    // read twice.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "get w1") == 1, c.listed);
    // The record behind the hook's id must be gone in all three modes, also after declining, when
    // no host code completes it.
    EXPECT_EQ(Flat::CompletableBase::Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, FlatElementHookTest,
    testing::Values(HookCase{"Declining", 0, "w2", true}, HookCase{"Accepting", 1, "from host", false},
        HookCase{"DefaultHandling", 2, "w2", true}),
    [](const testing::TestParamInfo<HookCase>& info) { return std::string(info.param.name); });

// The bytes the progress function received, copied during the call.
unsigned char g_record[sizeof(KXProgressRecord)];
// The record holds its texts as pointers, so they are copied separately; the raw bytes would keep
// mere addresses.
std::u16string g_caption;
std::u16string g_phase;
int g_command = 0;

int CopyProgress(const KXProgressRecord* record, int command)
{
    std::memcpy(g_record, record, sizeof(g_record));
    g_caption = record->caption;
    g_phase = record->phaseName;
    g_command = command;
    return 0;
}

// Copies the bytes out because packed offsets such as 20 are not aligned for a double.
template <typename T>
T At(size_t offset)
{
    T value;
    std::memcpy(&value, g_record + offset, sizeof(T));
    return value;
}

TEST_F(FlatHandlersTest, TheProgressFunctionReceivesThePackedRecord)
{
    Create(FlatHostFunctions{.createProgressWindow = [](void*) -> KXProgressFunction { return CopyProgress; }});
    Start(false);
    CProgressWindowBase* window = AddonCS::FromHandle(addon)->GetProgressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Show(L"Importing Ž", 3), 0);
    EXPECT_EQ(g_command, KXProgressShow);
    EXPECT_EQ(g_caption, u"Importing Ž");
    // The offsets are written out to pin the layout a host has to declare. The 4-byte number at 16
    // is followed directly by a double at 20, which natural 64-bit alignment would move to 24.
    EXPECT_EQ(At<int32_t>(16), 3);
    window->NewProgressPhase(L"Walls");
    EXPECT_EQ(g_phase, u"Walls");
    EXPECT_TRUE(window->SetProgressValue(25.0, 50.0, 10.0));
    EXPECT_EQ(g_command, KXProgressValue);
    // The record's order is the reverse of the call's: of (25, 50, 10) the third argument comes
    // first at 20, then 50 at 28 and 25 at 36.
    EXPECT_EQ(At<double>(20), 10.0);
    EXPECT_EQ(At<double>(28), 50.0);
    EXPECT_EQ(At<double>(36), 25.0);
    EXPECT_FALSE(window->IsBusy()) << "the next value is sent again";
}

TEST_F(FlatHandlersTest, AProgressCommandForAnotherWindowIsRefused)
{
    Create();
    CProgressWindowCS window(*AddonCS::FromHandle(addon), nullptr, CopyProgress);
    CProgressWindowCS other(*AddonCS::FromHandle(addon), nullptr, CopyProgress);
    try {
        // Both windows are built from the same arguments, so the refusal must rest on the object's
        // identity. The catch, unlike EXPECT_THROW, lets the message be checked.
        window.HandleProgressWindowCommand(other, ProgressWindowHandler::EShow);
        ADD_FAILURE() << "no exception";
    } catch (const KXError& error) {
        EXPECT_STREQ(error.what(), "Invalid progress window listener");
    }
}

} // namespace
} // namespace korvex::test
