// What the tools add-on relies on when it calls the base add-on, as one table of
// calls in order: the fake base add-on and KorvexBase.apx answer it alike.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "GS/Guid.h"
#include "Project/ProjectBuilder.h"
#include "support/BaseFixture.h"
#include "Wire/PackedBytes.h"
#include "Wire/ResultCodes.h"

using namespace korvex::test;

namespace {

// Each case runs in a fresh host holding the add-on named by the parameter next to
// KorvexTestAddon, with one project of two walls. The first wall starts without base data, the
// second with data of a newer version. The test sends one table of calls to kBaseId, so it never
// needs to know which add-on is answering.
class BaseContract : public HostFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        StartHost({GetParam(), "KorvexTestAddon"});
        HostProject::ProjectBuilder builder;
        builder.AddLayer("Walls");
        m_wall = builder.AddWall(Host::WallData());
        m_newerWall = builder.AddWall(Host::WallData());
        // Planted straight into the model and not through a KXC1 set, so that the record can carry
        // version 2. The row "a newer version" then expects the code 3 and no text.
        builder.Get().FindElement(m_newerWall)->userData[kBaseId] = HostProject::StoredData{2, 0x5757, 12, std::string("v2")};
        builder.SetModuleData(kBaseId, "newer", "v2");
        // SetModuleData takes no version in this call, so it is raised afterwards on the stored
        // entry. The entry has to exist first, and its key pairs the add-on id with the UTF-16
        // name.
        builder.Get().ModuleData()[{kBaseId, u"newer"}].version = 2;
        Host().OpenProject(builder.Build());
    }

    API_Guid m_wall;
    API_Guid m_newerWall;
};

// One row of the table. A positive answer can be a byte count, as 4 for "<u/>", or a result code,
// as 3 for newer data, so only the rows that read something back fill in text.
struct ContractCall {
    const char* why;
    const char* command;
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::pair<std::string, Int32>> integers;
    GSErrCode answer;
    std::string text = ""; // what a byte-count answer wrote
    std::size_t buffer = 0x10000;
};

} // namespace

TEST_P(BaseContract, AnswersTheCallsTheToolsAddOnMakes)
{
    // Elements travel as the 16 raw bytes of their GUID packed into a text, since the call has
    // only text and integer parameters.
    const std::string wall = KorvexBase::PackBytes(&m_wall, 16);
    const std::string newer = KorvexBase::PackBytes(&m_newerWall, 16);
    // A newly generated GUID belongs to no element of the project, which separates APIERR_BADID
    // from the APIERR_NOUSERDATA of a wall that exists but holds no data.
    const API_Guid none = GS::Guid::Generate().ToAPIGuid();
    const std::string nowhere = KorvexBase::PackBytes(&none, 16);
    const std::vector<std::pair<std::string, Int32>> layer{{"type", Host::LayerAttribute}, {"index", 1}};
    // The rows share one project, so their order matters. "<u/>" must be stored before it reads
    // back as 4 bytes; a buffer of 4 then holds the characters but not the NUL; storing the empty
    // text turns the same read into 0.
    const ContractCall calls[] = {
        {"identity", "KXC0", {{"server_url", "u"}, {"addon_brand", "b"}, {"addon_name", "n"}}, {{"addon_id", 1}}, 0},
        {"ping", "KXC5", {}, {}, 0},
        {"no element data yet", "KXC1", {{"operation", "get"}, {"guid", wall}}, {}, APIERR_NOUSERDATA},
        {"no such element", "KXC1", {{"operation", "get"}, {"guid", nowhere}}, {}, APIERR_BADID},
        {"element data stored", "KXC1", {{"operation", "set"}, {"guid", wall}, {"data", "<u/>"}}, {}, 0},
        {"element data read", "KXC1", {{"operation", "get"}, {"guid", wall}}, {}, 4, "<u/>"},
        {"a buffer without room for the NUL", "KXC1", {{"operation", "get"}, {"guid", wall}}, {}, KorvexBase::kBufferTooSmall, "", 4},
        {"a newer version", "KXC1", {{"operation", "get"}, {"guid", newer}}, {}, 3},
        {"an empty text", "KXC1", {{"operation", "set"}, {"guid", wall}, {"data", ""}}, {}, 0},
        {"reads as nothing", "KXC1", {{"operation", "get"}, {"guid", wall}}, {}, 0},
        {"no attribute data yet", "KXC2", {{"operation", "get"}}, layer, APIERR_NOUSERDATA},
        {"attribute data stored", "KXC2", {{"operation", "set"}, {"data", "layer"}}, layer, 0},
        {"attribute data read", "KXC2", {{"operation", "get"}}, layer, 5, "layer"},
        {"a type sent as text", "KXC2", {{"operation", "get"}, {"type", "2"}}, {{"index", 1}}, 2},
        {"no module data yet", "KXC4", {{"operation", "get"}, {"modul", "worksheet"}}, {}, APIERR_NOMODULEDATA},
        {"module data stored", "KXC4", {{"operation", "set"}, {"modul", "worksheet"}, {"data", "w"}}, {}, 0},
        {"module data read", "KXC4", {{"operation", "get"}, {"modul", "worksheet"}}, {}, 1, "w"},
        {"the unnamed block is another", "KXC4", {{"operation", "get"}}, {}, APIERR_NOMODULEDATA},
        {"newer module data", "KXC4", {{"operation", "get"}, {"modul", "newer"}}, {}, 3},
        {"data that is no text", "KXC4", {{"operation", "set"}, {"modul", "w"}}, {{"data", 1}}, 2},
        {"an interactive ETICS call", "KXC7", {{"operation", "interactive"}}, {}, 0},
    };
    for (const ContractCall& call : calls) {
        const ProbeAnswer answer = Call(kBaseId, FourCharCode(call.command), 2, call.texts, call.integers, call.buffer);
        EXPECT_EQ(answer.code, call.answer) << call.why;
        // Rows without an expected text check the code alone, whatever the buffer holds.
        if (!call.text.empty()) {
            EXPECT_EQ(answer.text, call.text) << call.why;
        }
    }
    EXPECT_TRUE(Host().Find(GetParam())->KeepsInMemory());
}

// A row added to the table has to hold for both add-ons, otherwise the fake no longer stands for
// the real one.
INSTANTIATE_TEST_SUITE_P(FakeAndReal, BaseContract, testing::Values("KorvexFakeBase", "KorvexBase"));
