// The deferred creation steps once the add-on knows its own module id: the host
// calls the add-on's 'KXdq' command from its event loop for each step, in the
// order the steps were sent. And with a throwing drawing import and a host whose
// memory manager has no memory left, no exception reaches a host slot (the
// fixture fails the test on any that escaped).
//
// The add-on code of this program calls the host as the test add-on, so 'KXdq'
// is offered under the test add-on's id, and the real Initialize installs the
// add-on's handler for it. A recording handler in front of it notes each call.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>
#include <vector>

#include "AddonFixture.h"
#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Api/KorvexModuleIds.h"
#include "GS/Blocks.h"
#include "GS/MemoryManager.h"
#include "ModuleState.h"
#include "Runtime/EscapedExceptions.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

constexpr GSType kQueueCommand = FourCharCode("KXdq");

Host::ModulCommandHandler g_addonsHandler = nullptr;
std::vector<std::string>* g_calls = nullptr;

GSErrCode RecordingQueueHandler(GSHandle parameters, GSPtr result, bool silent)
{
    g_calls->push_back("KXdq");
    return g_addonsHandler(parameters, result, silent);
}

// Allocations of the host's memory manager fail while it lives.
class HostWithoutMemory {
public:
    HostWithoutMemory() { GS::MemoryManager::SetFailing(true); }
    ~HostWithoutMemory() { GS::MemoryManager::SetFailing(false); }
    HostWithoutMemory(const HostWithoutMemory&) = delete;
    HostWithoutMemory& operator=(const HostWithoutMemory&) = delete;
};

class DeferredQueue : public AddonTest {
protected:
    void SetUp() override
    {
        AddonTest::SetUp();
        const HostRuntime::LoadedAddon& test = *Host().Find("KorvexTestAddon");
        ASSERT_EQ(Host().Commands().Register(test.Token(), test.Id(), kQueueCommand, 1), NoError);
        ASSERT_EQ(Initialize(), NoError);
        ToolsModule::Module().ownModuleId = test.Id();
        ASSERT_EQ(Host().Commands().Resolve(test.Id(), kQueueCommand, 1, &g_addonsHandler), NoError);
        g_calls = &m_calls;
        ASSERT_EQ(Host().Commands().Install(test.Token(), kQueueCommand, 1, &RecordingQueueHandler), NoError);
        Addon::SetInstance(m_addon.get());
    }
    void TearDown() override
    {
        Addon::SetInstance(nullptr);
        ToolsModule::Module().ownModuleId = {KorvexIds::DeveloperId, 0};
        AddonTest::TearDown();
        g_calls = nullptr;
        g_addonsHandler = nullptr;
    }

    // Sends the three deferred creation steps from a worker while this thread
    // runs the host's event loop until the last step ran; what each step answered.
    std::vector<bool> SendDeferredSteps()
    {
        std::vector<bool> answers;
        std::thread worker([&]() {
            answers.push_back(m_addon->CreateParsedDocumentsInMainThread(nullptr, nullptr, nullptr));
            answers.push_back(m_addon->CreateMeshInMainThread(nullptr, nullptr, nullptr, true));
            answers.push_back(m_addon->CreateAttributesInMainThread(nullptr, nullptr, nullptr));
        });
        Platform::HostLoop::RunUntil([this]() { return m_calls.size() >= 6; }, std::chrono::seconds(20));
        worker.join();
        return answers;
    }
};

TEST_F(DeferredQueue, WithItsOwnModuleIdEachStepGoesThroughTheEventLoopCallInOrder)
{
    EXPECT_THAT(SendDeferredSteps(), ElementsAre(true, true, true));
    EXPECT_THAT(m_calls, ElementsAre("KXdq", "parsed", "KXdq", "mesh", "KXdq", "attributes"));
}

TEST_F(DeferredQueue, AThrowingImportOnAHostWithoutMemoryLeavesNoExceptionInAHostSlot)
{
    for (const Throw throws : {Throw::KX, Throw::Std, Throw::Other}) {
        SCOPED_TRACE(static_cast<int>(throws));
        DG::DialogScript::Reset();
        m_calls.clear();
        m_script.throws = throws;
        for (int step = 0; step < 3; ++step)
            ExpectAlert();
        {
            const HostWithoutMemory failing;
            ASSERT_EQ(GS::NewPtr(1), nullptr) << "the host has no memory left";
            SendDeferredSteps();
            Host().SendProjectEvent(Host::PreferencesChanged);
            Host().Select({});
        }
        EXPECT_THAT(m_calls, ElementsAre("KXdq", "parsed", "KXdq", "mesh", "KXdq", "attributes"));
        EXPECT_EQ(Alerts().size(), 3u) << "each failed step is told to the user";
        EXPECT_EQ(HostRuntime::EscapedExceptions::All(), std::vector<std::string>());
    }
}

} // namespace
