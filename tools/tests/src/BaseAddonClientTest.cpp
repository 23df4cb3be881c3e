// The base add-on client against the host stand-in's fake base add-on: this test
// program calls as the host's test add-on would (its function table), so the
// fake answers as it answers any add-on. Its switches script the answers a
// well-behaved base add-on never gives.
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

#include "Api/ErrorCodes.h"
#include "Api/KorvexModuleIds.h"
#include "BaseClient/BaseAddonClient.h"
#include "BaseClient/ModuleCommandCall.h"
#include "BaseClientFixture.h"
#include "Binding/HostTable.h"
#include "Runtime/FunctionTable.h"
#include "UserData/KorvexUserData.h"
#include "support/HostFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

// The status the fake gives when an answer does not fit the caller's buffer. Its debug lines print
// it in decimal, which is why tests compare through std::to_string.
constexpr GSErrCode kBufferTooSmall = 0x2AA6CD7B;

class BaseAddonClientTest : public BaseClientFixture {
protected:
    // Stores the text as module data, as the host would call the base add-on.
    void StoreText(const std::string& name, const std::string& text)
    {
        EXPECT_EQ(Call(KorvexIds::Base, FourCharCode("KXC4"), 2, {{"operation", "set"}, {"modul", name}, {"data", text}}, {})
                      .code,
            NoError);
        // Drops the debug lines of the set itself, so a test counts only the calls its client
        // makes afterwards.
        Host().Record().Clear();
    }
};

TEST_F(BaseAddonClientTest, ALargeAnswerDoublesTheBufferOnce)
{
    Start();
    // 100000 characters exceed the first buffer of 64 KB (65536) but fit the doubled one of
    // 131072, so exactly one refusal and one retry are expected, and the good answer is the text's
    // length.
    const std::string big(100000, 'x');
    StoreText("big", big);
    std::string text;
    EXPECT_EQ(BaseAddonClient::GetModuleDataText(text, "big"), 100000);
    EXPECT_EQ(text, big);
    EXPECT_THAT(DebugLines("FakeBase KXC4 answered"),
        ElementsAre("FakeBase KXC4 answered " + std::to_string(kBufferTooSmall), "FakeBase KXC4 answered 100000"));
}

TEST_F(BaseAddonClientTest, AnEmptyNameSendsNoModuleEntry)
{
    Start();
    std::string text;
    BaseAddonClient::GetModuleDataText(text, "");
    BaseAddonClient::GetModuleDataText(text, "settings");
    // The first call lists operation alone, the second also modul: an empty name leaves the entry
    // out rather than sending it empty.
    EXPECT_THAT(DebugLines("FakeBase KXC4 entries"),
        ElementsAre("FakeBase KXC4 entries operation", "FakeBase KXC4 entries operation modul"));
}

TEST_F(BaseAddonClientTest, DocumentsGoThereAndBackAndADefaultOneIsStoredEmpty)
{
    Start();
    KorvexUserData stored;
    ASSERT_EQ(stored.ReadFromMemory("<KorvexUserData version=\"1.0\"><Properties /><CustomProperties><Setting a=\"1\" />"
                                    "</CustomProperties></KorvexUserData>"),
        0);
    // The document must not be default, or the store would take the empty path that the second
    // half of this test covers.
    ASSERT_FALSE(stored.IsDefault());
    EXPECT_EQ(BaseAddonClient::StoreModuleDataInBase(stored, "settings"), NoError);
    KorvexUserData read;
    EXPECT_EQ(BaseAddonClient::ReadModuleDataFromBase(read, "settings"), 0);
    std::string storedText, readText;
    // Both sides are serialized before comparing, so the spelling of the literal above doesn't
    // matter.
    stored.Serialize(storedText);
    read.Serialize(readText);
    EXPECT_EQ(readText, storedText);

    const KorvexUserData empty;
    ASSERT_TRUE(empty.IsDefault());
    // Uses the same module name, so this store has to replace the document written above.
    EXPECT_EQ(BaseAddonClient::StoreModuleDataInBase(empty, "settings"), NoError);
    // A marker that must vanish: it shows that reading empty data clears the caller's string.
    std::string text = "unchanged";
    BaseAddonClient::GetModuleDataText(text, "settings");
    EXPECT_EQ(text, "");
}

TEST_F(BaseAddonClientTest, AFailedStatusCallsNothing)
{
    Start();
    ModuleCommandCall call;
    // One byte over the limit fails the reservation, and the call object keeps that error: Execute
    // returns it and adding a parameter is refused. The empty debug output at the end shows that
    // nothing reached the base add-on.
    EXPECT_EQ(call.Reserve(NoError, ModuleCommandCall::MaxBufferSize + 1), APIERR_MEMFULL);
    EXPECT_EQ(call.Execute(FourCharCode("KXC4")), APIERR_MEMFULL);
    EXPECT_FALSE(call.AddCStringParameter("operation", "get"));
    EXPECT_EQ(DebugLines("FakeBase"), std::vector<std::string>());
}

TEST_F(BaseAddonClientTest, WithoutTheBaseAddOnItIsNotPresent)
{
    // Starts the host with the test add-on alone.
    Start(false);
    EXPECT_FALSE(BaseAddonClient::IsBaseAddonPresent());
    EXPECT_NE(BaseAddonClient::RunBaseInteractiveCommand(), NoError);
}

TEST_F(BaseAddonClientTest, ThePresentBaseAddOnAnswersAndRunsItsInteractiveCommand)
{
    Start();
    EXPECT_TRUE(BaseAddonClient::IsBaseAddonPresent());
    EXPECT_EQ(BaseAddonClient::RunBaseInteractiveCommand(), NoError);
    EXPECT_THAT(DebugLines("FakeBase KXC7 operation"), ElementsAre("FakeBase KXC7 operation interactive"));
}

TEST_F(BaseAddonClientTest, AnEndlessRequestForMoreStopsAtTheCap)
{
    Start();
    // The fake now refuses every size. The variable belongs to the whole process, and the
    // fixture's TearDown clears it for the next test.
    setenv("KORVEX_FAKE_BASE", "too-small", 1);
    ModuleCommandCall call;
    call.AddCStringParameter("operation", "get");
    EXPECT_EQ(call.Execute(FourCharCode("KXC4")), APIERR_MEMFULL);
    // 64 KB doubled up to 64 MB: eleven calls.
    EXPECT_EQ(DebugLines("FakeBase KXC4 answered").size(), 11u);
}

TEST_F(BaseAddonClientTest, LyingLengthsReadBackBoundedAndTerminated)
{
    Start();
    // The claimed lengths cover one longer than the real text but within the buffer (100), one
    // equal to the first buffer and so leaving no room for a terminator (65536), one just above it
    // (70000) and one far beyond it.
    for (const char* length : {"100", "65536", "70000", "2000000000"}) {
        setenv("KORVEX_FAKE_BASE", (std::string("lying:") + length).c_str(), 1);
        ModuleCommandCall call;
        call.AddCStringParameter("operation", "get");
        call.Execute(FourCharCode("KXC4"));
        ASSERT_GT(call.Capacity(), 0u);
        EXPECT_EQ(call.Data()[call.Capacity() - 1], '\0') << length;
        std::string text;
        call.GetResultText(text);
        EXPECT_LE(text.size(), call.Capacity() - 1) << length;
        // Only the nine characters really written are compared, since a false length may bring
        // further buffer content after them.
        EXPECT_EQ(text.substr(0, 9), "{\"lie\":1}") << length;
    }
}

TEST_F(BaseAddonClientTest, NewerStoredDataReadsAsTheEmptyDocumentAndIsReported)
{
    Start();
    setenv("KORVEX_FAKE_BASE", "newer-empty", 1);
    KorvexUserData document;
    // Starts from a document with content, so that IsDefault at the end proves the read emptied
    // it.
    ASSERT_EQ(document.ReadFromMemory("<korvex><x/></korvex>"), 0);
    bool newer = false;
    BaseAddonClient::ReadModuleDataFromBase(document, "settings", &newer);
    EXPECT_TRUE(newer);
    EXPECT_TRUE(document.IsDefault());
}

} // namespace
