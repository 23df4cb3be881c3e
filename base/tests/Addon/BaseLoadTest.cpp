// KorvexBase.apx loads into the host application only, registers its eight
// commands in order, installs their handlers with the stop rules, publishes its
// built-in library, and answers as the binding says before the host table.
#include <gmock/gmock.h>

#include <dlfcn.h>

#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Project/ProjectBuilder.h"
#include "support/ActionRecorder.h"
#include "support/BaseFixture.h"
#include "support/EntryPointChecks.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The name finds the add-on's file and its entry in the host, while commands are addressed by
// kBaseId.
constexpr const char* kBase = "KorvexBase";
using ServiceList = std::vector<std::pair<std::string, bool>>;

// The tests take one of two ways in. StartHost brings up a host with the add-on running; Start
// only creates a host with special options, and the test then calls Load and, where needed,
// Initialize itself, so that it can look between the steps.
class BaseLoad : public HostFixture {
protected:
    // The base add-on's commands in the registry's order: id and whether a handler is installed.
    ServiceList Services() const
    {
        ServiceList services;
        for (const HostRuntime::Service& service : m_host->Commands().Services())
            if (service.owner == kBaseId) {
                // Checked here so that every test reading the list also checks the version of each
                // command.
                EXPECT_EQ(service.version, 2);
                // The code holds its first letter in the highest byte: 0x4B584330 unpacks to 'K',
                // 'X', 'C', '0', and the closing 0 ends the string.
                const char id[] = {char(service.command >> 24), char(service.command >> 16), char(service.command >> 8),
                    char(service.command), 0};
                services.emplace_back(id, service.handler != nullptr);
            }
        return services;
    }

    HostRuntime::AddonHost& Start(HostRuntime::HostOptions options)
    {
        // The options must be complete before this point, because they are moved into the host
        // that later loads the add-on.
        m_host = std::make_unique<HostRuntime::AddonHost>(std::move(options));
        return *m_host;
    }
};


} // namespace

TEST_F(BaseLoad, TheHostApplicationLoadsItWithItsNamesServicesAndLibrary)
{
    StartHost({kBase});
    const HostRuntime::LoadedAddon& base = *Host().Find(kBase);
    EXPECT_EQ(base.Id(), kBaseId) << "the fake base add-on's id, so callers reach either";
    EXPECT_EQ(base.DisplayName().ToUtf8(), "Korvex Common");
    EXPECT_EQ(base.Description().ToUtf8(), "Knihovní funkce Korvex");
    EXPECT_EQ(base.Phase(), HostRuntime::AddonPhase::Running);
    // A vector comparison, so order counts as well: KXC5 comes second and KXC3 only after KXC4.
    EXPECT_EQ(Services(), (ServiceList{{"KXC0", true}, {"KXC5", true}, {"KXC1", true}, {"KXC2", true}, {"KXC4", true},
                              {"KXC3", true}, {"KXC6", true}, {"KXC7", true}}));
    ASSERT_TRUE(base.HasBuiltInLibrary());
    const auto& files = base.BuiltInLibraryFiles();
    ASSERT_EQ(files.size(), 2u);
    // A missing file makes at() throw, which fails the test instead of comparing an empty text.
    EXPECT_THAT(std::string(files.at("ETICS_anchor.gsm")),
        HasSubstr("{103E8D2C-8230-42E1-9597-46F84CCE28C0}-{B21C2BBA-BBC9-4F68-B749-1FC567147332}"));
    const std::string_view png = files.at("footerkorvex_etics.png");
    // In a PNG the width sits at bytes 16 to 19 and the height at 20 to 23, so 24 bytes must exist
    // before both can be read.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Each byte goes through unsigned char before it is widened. The width 442 is 0x01BA, and 0xBA
    // as a signed char would be negative and fill the upper bytes with ones.
    auto bigEndian = [&png](std::size_t at) {
        return (unsigned(static_cast<unsigned char>(png[at])) << 24) | (unsigned(static_cast<unsigned char>(png[at + 1])) << 16) |
               (unsigned(static_cast<unsigned char>(png[at + 2])) << 8) | unsigned(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(bigEndian(16), 442u);
    EXPECT_EQ(bigEndian(20), 17u);
}

TEST_F(BaseLoad, OtherServerKindsDeclineIt)
{
    // Load answers with a text, empty on success, so a refusal is recognised by its wording.
    for (const std::string& answer : LoadAnswersForServerKinds(AddonFile(kBase), {0, 2, 3}))
        EXPECT_THAT(answer, HasSubstr("declined to load (add-on type 0)"));
}

TEST_F(BaseLoad, AFailingRegistrationRegistersNothingAfterIt)
{
    HostRuntime::HostOptions options;
    // KXC1 is third in the registration order, so exactly two commands are registered before the
    // refusal.
    options.refusedRegistrations = {FourCharCode("KXC1")};
    Start(std::move(options));
    EXPECT_THAT(Host().Load(AddonFile(kBase)), HasSubstr("RegisterInterface answered " + std::to_string(APIERR_REFUSEDPAR)));
    // Comparing the whole list shows that neither KXC1 nor a later command got in. The two that
    // did have no handler at this point.
    EXPECT_EQ(Services(), (ServiceList{{"KXC0", false}, {"KXC5", false}}));
    EXPECT_TRUE(Host().Find(kBase)->HasBuiltInLibrary()) << "the library comes first";
}

TEST_F(BaseLoad, AFailingInstallationLeavesTheLaterCommandsOutAndTheNotificationsIn)
{
    HostRuntime::HostOptions options;
    // Handlers are installed in another order than commands are registered: KXC5 is registered
    // second, yet it stays without a handler when KXC3 is refused, while KXC1, KXC2 and KXC4 have
    // theirs.
    options.refusedInstallations = {FourCharCode("KXC3")};
    Start(std::move(options));
    ASSERT_EQ(Host().Load(AddonFile(kBase)), "");
    // The recorder needs a loaded add-on and must be in place before Initialize, or
    // RegisterProjectSettingsFactory would go unrecorded.
    ActionRecorder recorder(*Host().Find(kBase));
    for (const auto& [name, result] : Host().Initialize())
        EXPECT_EQ(result, NoError) << name << ": the last view-event installation's result";
    EXPECT_EQ(Services(), (ServiceList{{"KXC0", true}, {"KXC5", false}, {"KXC1", true}, {"KXC2", true}, {"KXC4", true},
                              {"KXC3", false}, {"KXC6", false}, {"KXC7", false}}));
    EXPECT_THAT(recorder.Names(), ElementsAre("RegisterProjectSettingsFactory"));
    HostProject::ProjectBuilder builder;
    Host().OpenProject(builder.Build());
    // The recorder was not cleared, so the list starts with the action from Initialize and goes on
    // with those that opening the project caused.
    EXPECT_THAT(recorder.Names(), ElementsAre("RegisterProjectSettingsFactory", "RegisterIfcDefinitionManager",
        "RebuildElementSyncRegistry", "RememberMapLayoutPlacement", "RefreshMeshFollowers", "RestoreMapLayoutPlacement"))
        << "the project events reach it";
}

TEST_F(BaseLoad, BeforeTheHostTableTheEntryPointsAnswerAsTheBindingSays)
{
    ExpectEntryPointsIdleBeforeTheHostTable(AddonFile(kBase));
}

TEST_F(BaseLoad, AHostFunctionWithAnEmptySlotAnswersNotSupported)
{
    HostRuntime::HostOptions options;
    options.emptySlots = {9}; // ACAPI_Environment
    Start(std::move(options));
    // An empty slot does not stop the loading; it shows only when a command needs the function.
    ASSERT_EQ(Host().Load(AddonFile(kBase)), "");
    Host().Initialize();
    HostProject::ProjectBuilder builder;
    Host().OpenProject(builder.Build());
    EXPECT_EQ(Call(kBaseId, FourCharCode("KXC6"), 2, {}, {}).code, APIERR_NOTSUPPORTED);
    // The whole list is compared, so loading, initialising and opening the project must not have
    // reported anything either.
    EXPECT_EQ(Host().Record().Reports(), std::vector<HostRuntime::ReportEntry>({{"Error in APIEnv_GetLibrariesID", true}}));
}

TEST_F(BaseLoad, ItsLibraryCopyStillAllocatesAfterTheAddOnWasClosed)
{
    StartHost({kBase});
    // The add-on is closed and its host destroyed before the library is opened, so nothing the
    // library calls below can rely on either being alive.
    Host().Shutdown();
    m_host.reset();
    // The copy may stay loaded after the add-on's file is gone; the allocator it
    // was handed must not have gone with the add-on (regression: a wild jump).
    void* library = dlopen(KORVEX_COMMON_BASE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Instance = void* (*)();
    // dlsym looks up C++ functions by their mangled name; this one is CKXLogger::GetInstance()
    // without parameters, hence the cast to a function taking none.
    const auto logger = reinterpret_cast<Instance>(dlsym(library, "_ZN9CKXLogger11GetInstanceEv"));
    ASSERT_NE(logger, nullptr);
    // Finding the address is not enough, the function has to run for the allocator to matter.
    EXPECT_NE(logger(), nullptr);
    dlclose(library);
}

TEST_F(BaseLoad, ItBringsTheBaseCopyOfTheLibraryAndNotTheToolsCopy)
{
    StartHost({kBase});
    // RTLD_NOLOAD answers a handle only if the library is already in the process and never loads
    // it, so the check cannot bring about what it looks for.
    void* base = dlopen(KORVEX_COMMON_BASE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(base, nullptr) << "libKorvex_Common_Base.so came with the add-on";
    EXPECT_EQ(dlopen(KORVEX_COMMON_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the tools add-on's copy is not its own";
    // Even with RTLD_NOLOAD a successful dlopen raises the reference count, so the handle has to
    // be given back.
    if (base != nullptr)
        dlclose(base);
}
