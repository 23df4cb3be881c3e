// KorvexBase.apx serves its commands through the host: identity, element,
// attribute and module data, keep in memory, ping and the ETICS library.
#include <gmock/gmock.h>

#include <cstring>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "GS/Guid.h"
#include "Project/ProjectBuilder.h"
#include "support/BaseFixture.h"
#include "Wire/ResultCodes.h"

using namespace korvex::test;
using KorvexBase::kBufferTooSmall;

namespace {

// Calls the base add-on's commands through the host and checks three things: the answer code, the
// answered text and the state left behind. Element shortens the calls to 'KXC1', whose buffer size
// a test may choose. StoredOnWall looks straight into the project, so what a set wrote is checked
// without relying on the get command.
class BaseCommands : public BaseFixture {
protected:
    // The identity the base add-on keeps for the id; empty when it has none.
    std::string Identity(Int32 id) const
    {
        using Describe = bool (*)(Int32, char*, std::size_t);
        // The identity is read through a function the add-on exports, as a plain C signature; the
        // cast must match that signature exactly, since the compiler cannot check it.
        const auto describe = reinterpret_cast<Describe>(m_host->Find("KorvexBase")->Symbol("KorvexBaseDescribeCallingAddon"));
        char buffer[512];
        // A missing export and an id without an identity both come out as the empty text. The
        // buffer is copied into the returned string before it goes out of scope.
        return describe != nullptr && describe(id, buffer, sizeof buffer) ? buffer : "";
    }

    ProbeAnswer Element(const Texts& texts, std::size_t buffer = 0x10000)
    {
        return Base("KXC1", texts, {}, buffer);
    }

    // Null means that the add-on has stored nothing on the wall, which differs from a stored block
    // without a data handle. The wall must exist, as the found element is dereferenced unchecked.
    const HostProject::StoredData* StoredOnWall()
    {
        auto& data = Host().GetProject().FindElement(m_wall)->userData;
        auto found = data.find(kBaseId);
        return found == data.end() ? nullptr : &found->second;
    }
};

} // namespace

// One running sequence: each call builds on the identity the calls before it left, so the order of
// the steps matters. The identity reads as name, URL and brand, followed by two values that no
// call here supplies. Id 7 starts with an empty URL and brand, which shows that ids do not share
// their fields.
TEST_F(BaseCommands, IdentityGoesUnderItsIdAndKeepsFieldsNotGiven)
{
    EXPECT_EQ(Base("KXC0", {{"addon_name", "Tools"}, {"server_url", "https://a"}, {"addon_brand", "b1"}}).code, NoError);
    EXPECT_EQ(Identity(0), "Tools|https://a|b1|archicad|release") << "without addon_id the id is 0";
    EXPECT_EQ(Base("KXC0", {{"server_url", "https://b"}}, {{"addon_id", 0}}).code, NoError);
    EXPECT_EQ(Identity(0), "Tools|https://b|b1|archicad|release") << "the name and brand stay";
    EXPECT_EQ(Base("KXC0", {{"addon_name", "Other"}}, {{"addon_id", 7}}).code, NoError);
    EXPECT_EQ(Identity(7), "Other|||archicad|release");
    EXPECT_EQ(Base("KXC0", {{"addon_id", "7"}, {"addon_name", "Text id"}}).code, NoError);
    EXPECT_EQ(Identity(0), "Text id|https://b|b1|archicad|release") << "an id that is no integer counts as 0";
    EXPECT_EQ(Base("KXC0", {}, {{"addon_name", 5}}).code, NoError);
    EXPECT_EQ(Identity(0), "Text id|https://b|b1|archicad|release") << "a name that is no text is ignored";
    EXPECT_FALSE(Pinned()) << "'KXC0' does not pin the add-on";
}

// Follows one wall from having no data, through a set, to reading the same text back, and checks
// the stored block in between.
TEST_F(BaseCommands, ElementDataIsStoredAsVersionOneAndReadBack)
{
    const std::string wall = Packed(m_wall);
    EXPECT_EQ(Element({{"operation", "get"}, {"guid", wall}}).code, APIERR_NOUSERDATA);
    // The add-on is pinned although the get before this found no data.
    EXPECT_TRUE(Pinned());
    EXPECT_EQ(Element({{"operation", "set"}, {"guid", wall}, {"data", "<KorvexUserData/>"}}).code, NoError);
    ASSERT_NE(StoredOnWall(), nullptr);
    EXPECT_EQ(*StoredOnWall(), (HostProject::StoredData{1, 0x5757, 12, std::string("<KorvexUserData/>")}));
    const ProbeAnswer read = Element({{"operation", "get"}, {"guid", wall}});
    // A successful get answers the length of the text, and "<KorvexUserData/>" has 17 characters.
    EXPECT_EQ(read.code, 17);
    EXPECT_EQ(read.text, "<KorvexUserData/>");
}

// An empty text is a stored value of its own: the set leaves a block without a handle, and the get
// then succeeds instead of answering APIERR_NOUSERDATA. The parameter list is built by hand here
// so that the raw buffer can be examined after the call.
TEST_F(BaseCommands, AnEmptyTextStoresNoHandleAndReadsAsOneNul)
{
    const std::string wall = Packed(m_wall);
    ASSERT_EQ(Element({{"operation", "set"}, {"guid", wall}, {"data", ""}}).code, NoError);
    ASSERT_NE(StoredOnWall(), nullptr);
    EXPECT_EQ(*StoredOnWall(), (HostProject::StoredData{1, 0x5757, 12, std::nullopt})) << "no data handle";

    HostRuntime::ParameterLists& lists = Host().Parameters();
    GSHandle list = nullptr;
    ASSERT_EQ(lists.Create(&list), NoError);
    Host::CommandParameter operation{0, "operation", Host::TextEntry, 0, 0.0, "get"};
    Host::CommandParameter guid{0, "guid", Host::TextEntry, 0, 0.0, wall.c_str()};
    lists.Add(list, &operation);
    lists.Add(list, &guid);
    GSPtr buffer = GS::NewPtr(4);
    // The filler tells untouched bytes from written ones: after the call byte 0 must be NUL while
    // byte 1 is still '#'.
    std::memset(buffer, '#', 4);
    // 0 is NoError and also the length of the empty text.
    EXPECT_EQ(Host().CallCommand(kBaseId, FourCharCode("KXC1"), 2, list, buffer), 0);
    EXPECT_EQ(buffer[0], '\0') << "one NUL";
    EXPECT_EQ(buffer[1], '#');
    GS::DisposePtr(buffer);
    lists.Dispose(list);
}

// The failing calls share one wall that starts without data, so a single look at it after the loop
// shows whether any of the sets got through.
TEST_F(BaseCommands, ElementDataErrors)
{
    // A freshly generated GUID that no element in the project carries.
    const API_Guid nowhere = GS::Guid::Generate().ToAPIGuid();
    struct Case {
        const char* why;
        Texts texts;
        GSErrCode answer;
    };
    // Packed turns the sixteen GUID bytes into 19 characters, so the appended one is the
    // twentieth. It lies beyond the characters that supply bits, and the command stops with
    // kPackedTextTooLong, 1, even though the GUID itself is complete. A missing "data" or
    // "operation" gives the host's APIERR_BADNAME, while an operation text that matches neither
    // name gives APIERR_BADPARS.
    const Case cases[] = {
        {"an unknown element", {{"operation", "get"}, {"guid", Packed(nowhere)}}, APIERR_BADID},
        {"setting an unknown element", {{"operation", "set"}, {"guid", Packed(nowhere)}, {"data", "x"}}, APIERR_BADID},
        {"a twentieth character", {{"operation", "set"}, {"guid", Packed(m_wall) + "\x80"}, {"data", "x"}}, 1},
        {"no data", {{"operation", "set"}, {"guid", Packed(m_wall)}}, APIERR_BADNAME},
        {"no operation", {{"guid", Packed(m_wall)}}, APIERR_BADNAME},
        {"an unknown operation", {{"operation", "delete"}, {"guid", Packed(m_wall)}}, APIERR_BADPARS},
        {"letter case counts", {{"operation", "GET"}, {"guid", Packed(m_wall)}}, APIERR_BADPARS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Element(c.texts).code, c.answer) << c.why;
    EXPECT_EQ(StoredOnWall(), nullptr) << "nothing was stored";
    // The third argument of Base holds integer entries, so "operation" is found but is no text;
    // dispatching then answers 0 before a handler runs.
    EXPECT_EQ(Base("KXC1", {{"guid", Packed(m_wall)}}, {{"data", 5}, {"operation", 1}}).code, NoError)
        << "an operation that is no text does nothing";
    // Data that is present with the wrong type answers kWrongEntryType, 2, unlike missing data,
    // which answers APIERR_BADNAME.
    EXPECT_EQ(Base("KXC1", {{"operation", "set"}, {"guid", Packed(m_wall)}}, {{"data", 5}}).code, 2);
    EXPECT_EQ(StoredOnWall(), nullptr);
}

TEST_F(BaseCommands, AnEmptyPackedTextNamesTheNullGuid)
{
    EXPECT_EQ(Element({{"operation", "get"}, {"guid", ""}}).code, APIERR_BADID) << "all sixteen bytes stay zero";
}

// The blocks are planted directly in the project, because the set command writes version 1.
// Version 2 is refused with kNewerDataVersion, 3, while version 0 is read, so the version check is
// an upper limit and not a test for equality.
TEST_F(BaseCommands, NewerStoredDataIsRefusedAndItsHandleReleased)
{
    Host().GetProject().FindElement(m_wall)->userData[kBaseId] = HostProject::StoredData{2, 0x5757, 12, std::string("v2")};
    // The number of live handles must come back to this value after the refused read and after the
    // successful one, so an early return must release the handle too.
    const std::size_t handles = GS::LiveHandles();
    EXPECT_EQ(Element({{"operation", "get"}, {"guid", Packed(m_wall)}}).code, 3);
    EXPECT_EQ(GS::LiveHandles(), handles) << "no handle left alive";
    Host().GetProject().FindElement(m_wall)->userData[kBaseId] = HostProject::StoredData{0, 0x5757, 12, std::string("v0")};
    EXPECT_EQ(Element({{"operation", "get"}, {"guid", Packed(m_wall)}}).text, "v0") << "version 0 is read";
    EXPECT_EQ(GS::LiveHandles(), handles);
}

// Tries both sides of the size limit. "12345" has 5 characters and needs 6 bytes with its NUL, so
// a block of 5 is refused and one of 6 is just enough.
TEST_F(BaseCommands, TheResultBufferHoldsTheTextAndItsNulOrNothing)
{
    ASSERT_EQ(Element({{"operation", "set"}, {"guid", Packed(m_wall)}, {"data", "12345"}}).code, NoError);
    const Texts get{{"operation", "get"}, {"guid", Packed(m_wall)}};
    EXPECT_EQ(Element(get, 5).code, kBufferTooSmall) << "n bytes";
    EXPECT_EQ(Element(get, 6).code, 5) << "n + 1 bytes";
    EXPECT_EQ(Element(get, 6).text, "12345");
    EXPECT_EQ(Element(get, 0).code, kBufferTooSmall) << "an empty block";

    // A list built by hand lets the call pass a null buffer, which must get the same answer as a
    // block that is too small.
    HostRuntime::ParameterLists& lists = Host().Parameters();
    GSHandle list = nullptr;
    ASSERT_EQ(lists.Create(&list), NoError);
    const std::string wall = Packed(m_wall);
    Host::CommandParameter operation{0, "operation", Host::TextEntry, 0, 0.0, "get"};
    Host::CommandParameter guid{0, "guid", Host::TextEntry, 0, 0.0, wall.c_str()};
    lists.Add(list, &operation);
    lists.Add(list, &guid);
    EXPECT_EQ(Host().CallCommand(kBaseId, FourCharCode("KXC1"), 2, list, nullptr), kBufferTooSmall) << "no buffer";
    lists.Dispose(list);
}

// The GUID is supplied under an indexed name alone, so looking up the plain name fails with the
// host's error for a missing entry.
TEST_F(BaseCommands, IndexedNamesAreOtherEntriesThanPlainOnes)
{
    EXPECT_EQ(Element({{"operation", "set"}, {"guid_0", Packed(m_wall)}, {"data", "x"}}).code, APIERR_BADNAME)
        << "\"guid_0\" is not \"guid\"";
}

// Layer 1 receives its data first, then the failing calls run against it, and a last read checks
// that the data survived them.
TEST_F(BaseCommands, AttributeDataChecksItsEntryTypes)
{
    const Integers layer{{"type", Host::LayerAttribute}, {"index", 1}};
    EXPECT_EQ(Base("KXC2", {{"operation", "get"}}, layer).code, APIERR_NOUSERDATA);
    EXPECT_EQ(Base("KXC2", {{"operation", "set"}, {"data", "layer data"}}, layer).code, NoError);
    EXPECT_EQ(Base("KXC2", {{"operation", "get"}}, layer).text, "layer data");
    const auto& stored = Host().GetProject().FindAttribute(Host::LayerAttribute, 1)->userData.at(kBaseId);
    EXPECT_EQ(stored, (HostProject::StoredData{1, 0x5757, 12, std::string("layer data")}));
    struct Case {
        const char* why;
        Texts texts;
        Integers integers;
        GSErrCode answer;
    };
    // Two of the writes use indexes that equal 1 in their low 16 bits: 65537 is 65536 + 1, and
    // -65535 + 65536 is 1. Narrowing the index before checking its range would send them to layer
    // 1, so the range has to be checked on the full 32-bit value. An entry of the wrong type
    // answers 2, a missing one APIERR_BADNAME.
    const Case cases[] = {
        {"a type sent as text", {{"operation", "get"}, {"type", "2"}}, {{"index", 1}}, 2},
        {"an index sent as text", {{"operation", "set"}, {"index", "1"}, {"data", "x"}}, {{"type", Host::LayerAttribute}}, 2},
        {"data that is no text", {{"operation", "set"}}, {{"type", Host::LayerAttribute}, {"index", 1}, {"data", 3}}, 2},
        {"no index", {{"operation", "get"}}, {{"type", Host::LayerAttribute}}, APIERR_BADNAME},
        {"an index past the last", {{"operation", "get"}}, {{"type", Host::LayerAttribute}, {"index", 9}}, APIERR_BADINDEX},
        {"a read of an index that 16 bits would cut to 1", {{"operation", "get"}},
            {{"type", Host::LayerAttribute}, {"index", 65537}}, APIERR_BADINDEX},
        {"a write of an index that 16 bits would cut to 1", {{"operation", "set"}, {"data", "overwritten"}},
            {{"type", Host::LayerAttribute}, {"index", 65537}}, APIERR_BADINDEX},
        {"a write of a negative index that 16 bits would cut to 1", {{"operation", "set"}, {"data", "overwritten"}},
            {{"type", Host::LayerAttribute}, {"index", -65535}}, APIERR_BADINDEX},
        {"an unknown operation", {{"operation", "delete"}}, layer, APIERR_BADPARS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base("KXC2", c.texts, c.integers).code, c.answer) << c.why;
    // Had a narrowed index reached layer 1, this would read "overwritten".
    EXPECT_EQ(Base("KXC2", {{"operation", "get"}}, layer).text, "layer data") << "failures stored nothing";
    EXPECT_EQ(Base("KXC2", {}, {{"operation", 2}, {"type", Host::LayerAttribute}, {"index", 1}}).code, NoError)
        << "an operation of type 2 does nothing";
}

// "modul" may be left out, which addresses a separate unnamed block instead of failing; "data" may
// not be left out of a set. The first unnamed get runs after "worksheet" was stored, so its
// APIERR_NOMODULEDATA shows that a named block is not used in its place.
TEST_F(BaseCommands, ModuleDataByNameAndTheUnnamedBlock)
{
    EXPECT_EQ(Base("KXC4", {{"operation", "get"}, {"modul", "worksheet"}}).code, APIERR_NOMODULEDATA);
    EXPECT_EQ(Base("KXC4", {{"operation", "set"}, {"modul", "worksheet"}, {"data", "12345"}}).code, NoError);
    EXPECT_EQ(Base("KXC4", {{"operation", "get"}, {"modul", "worksheet"}}).text, "12345");
    EXPECT_EQ(Base("KXC4", {{"operation", "get"}}).code, APIERR_NOMODULEDATA) << "the unnamed block is another one";
    EXPECT_EQ(Base("KXC4", {{"operation", "set"}, {"data", "unnamed"}}).code, NoError);
    EXPECT_EQ(Base("KXC4", {{"operation", "get"}}).text, "unnamed");
    EXPECT_EQ(Base("KXC4", {{"operation", "set"}}, {{"data", 5}}).code, 2);
    EXPECT_EQ(Base("KXC4", {{"operation", "set"}, {"modul", "x"}}).code, APIERR_BADNAME) << "no data";

    // Module data is keyed by the add-on's id together with the UTF-16 name.
    const auto& stored = Host().GetProject().ModuleData().at({kBaseId, u"worksheet"});
    EXPECT_EQ(stored.version, 1);
    EXPECT_EQ(stored.platformSign, 0x5757);
}

// Module data keeps the same upper version limit as element data, and refusing it must leave no
// handle alive either.
TEST_F(BaseCommands, ModuleDataOfANewerVersionIsRefused)
{
    Host().GetProject().ModuleData()[{kBaseId, u"new"}] = HostProject::StoredData{2, 0x5757, 0, std::string("v2")};
    const std::size_t handles = GS::LiveHandles();
    EXPECT_EQ(Base("KXC4", {{"operation", "get"}, {"modul", "new"}}).code, 3);
    EXPECT_EQ(GS::LiveHandles(), handles);
}

// These calls go through Probe instead of Base, so a calling add-on's own buffer handling is
// exercised. The text of 1000 characters comes back whole, which takes a buffer of at least 1001
// bytes by the last attempt.
TEST_F(BaseCommands, ACallerThatDoublesItsBufferGetsLongTexts)
{
    const std::string text(1000, 'k');
    EXPECT_EQ(Probe("base-module-set", {{"name", "long"}, {"data", text}}).code, NoError);
    const ProbeAnswer read = Probe("base-module-get", {{"name", "long"}});
    EXPECT_EQ(read.code, 1000);
    EXPECT_EQ(read.text, text);
    // The probe command takes the GUID in its text form, not packed as 'KXC1' expects it.
    EXPECT_EQ(Probe("base-element-data", {{"operation", "set"}, {"guid", GS::Guid(m_wall).ToString()}, {"data", "w"}}).code, NoError);
    EXPECT_EQ(Probe("base-element-data", {{"operation", "get"}, {"guid", GS::Guid(m_wall).ToString()}}).text, "w");
}

// The cases share one host, and each starts from the pin state the previous one left, so their
// order matters. The fourth begins unpinned and ends pinned without any entry: the call itself
// pins the add-on before it applies its entries. That is why the unpinned end of the third case
// shows that its first entry took effect before the wrong name stopped the call.
TEST_F(BaseCommands, KeepInMemoryAppliesEachEntryInOrder)
{
    struct Case {
        const char* why;
        Texts texts;
        Integers integers;
        GSErrCode answer;
        bool pinned;
    };
    const Case cases[] = {
        {"1 pins it", {}, {{"keepInMemory", 1}}, NoError, true},
        {"then 0 leaves it unpinned", {}, {{"keepInMemory", 0}}, NoError, false},
        {"an entry is applied before a wrong name stops the call", {}, {{"keepInMemory", 0}, {"keepInMemory_0", 0}}, 3, false},
        {"an empty list leaves it pinned", {}, {}, NoError, true},
        {"letter case counts and stops there", {}, {{"KeepInMemory", 0}}, 3, true},
        {"a value that is no integer", {{"keepInMemory", "0"}}, {}, 2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base("KXC3", c.texts, c.integers).code, c.answer) << c.why;
        EXPECT_EQ(Pinned(), c.pinned) << c.why;
    }
}

// The state is checked before the call as well, so the pin is known to come from the ping and not
// from loading the add-on.
TEST_F(BaseCommands, PingPinsTheAddOn)
{
    EXPECT_FALSE(Pinned());
    EXPECT_EQ(Base("KXC5", {}).code, NoError);
    EXPECT_TRUE(Pinned());
}

// Calls the command twice on one project: the first call adds the library without a reload, and
// the second finds it listed and reloads it, leaving the list at one entry.
TEST_F(BaseCommands, EticsLibraryIsAddedOnceThenReloaded)
{
    const std::string folder = (std::filesystem::path(KORVEX_HOST_ADDON_DIR) / "ETICS").string();
    EXPECT_EQ(Base("KXC6", {}).code, NoError);
    EXPECT_FALSE(Pinned()) << "'KXC6' does not pin the add-on";
    const std::vector<HostProject::Library>& libraries = Host().GetProject().Libraries();
    ASSERT_EQ(libraries.size(), 1u);
    EXPECT_EQ(libraries[0], (HostProject::Library{folder, GS::UniString::FromUtf8("KorvexCommon"), 1, true, false}));
    EXPECT_EQ(Host().GetProject().LibraryReloads(), 0);
    EXPECT_EQ(Base("KXC6", {}).code, NoError);
    EXPECT_EQ(Host().GetProject().Libraries().size(), 1u) << "not added again";
    EXPECT_EQ(Host().GetProject().LibraryReloads(), 1) << "reloaded instead";
    // The line is expected twice, once for the call that added the library and once for the call
    // that reloaded it.
    EXPECT_EQ(DebugLines("OK lib is connected."), std::vector<std::string>(2, "OK lib is connected."));
    EXPECT_TRUE(std::filesystem::exists(folder + "/ETICS_anchor.gsm")) << "the folder ships beside the add-on";
}

// Closing the project makes the host's library query fail. The host's code must pass through
// unchanged as the command's answer, and the failed call must also appear by name among the host's
// reports.
TEST_F(BaseCommands, AFailingLibraryListIsReported)
{
    Host().CloseProject();
    EXPECT_EQ(Base("KXC6", {}).code, APIERR_NOPLAN);
    EXPECT_EQ(Host().Record().Reports(),
        std::vector<HostRuntime::ReportEntry>({{"Error in APIEnv_GetLibrariesID", true}}));
}
