#include "Addon.h"

#include "Api/HostFunctionList.h"
#include "BaseClient/BaseAddonClient.h"
#include "Config/KXLogger.h"
#include "Formats/Version.h"
#include "ModuleState.h"
#include "utils.h"

namespace {

Addon* g_instance = nullptr;

// Requests to flagged routes run on the main thread; directory processing runs
// on the server's worker; no periodic items check.
constexpr bool kMarshalRequests = true;
constexpr bool kMarshalProcessing = false;
constexpr int kNoItemsCheck = 0;

constexpr int kFirstPort = 24000;
constexpr int kPortCount = 100;

// The host's deferred-queue command of this add-on, called from its event loop.
constexpr Int32 kDeferredQueueVersion = 1;

} // namespace

Addon::Addon()
    : AddonBase(kMarshalRequests, kMarshalProcessing, kNoItemsCheck, Version::GetVersion())
{
    const KXVersion version = Version::GetVersion();
    KX_LOG_AS(false, "Addon::Addon", "VERSION: {0}.{1}.{2}", version.major, version.minor, version.build);
}

Addon::~Addon()
{
    try {
        StopConcurrentServices();
        StopServer();
    } catch (...) {
        // At process exit there is nobody left to tell.
    }
}

void Addon::Start()
{
    Platform::WindowHandle mainWindow = Platform::NoWindow;
    Host_GetMainWindow(&mainWindow);
    InitAddon(reinterpret_cast<void*>(mainWindow), "archicad", ToolsModule::EditionBrand, nullptr, false);
    InitServer(kFirstPort, kPortCount);
}

Addon* Addon::Instance()
{
    return g_instance;
}

void Addon::SetInstance(Addon* addon)
{
    g_instance = addon;
}

// The bridge's web tools need the base add-on's services; without it the user
// is told once per launch, and the launch goes on.
bool Addon::OnBeforeCefBridgeStart()
{
    const bool present = BaseAddonClient::IsBaseAddonPresent();
    if (!present)
        CUtils::ShowMessageBox(GetMainWindowHandle(), L"Error", L"KorvexBase.APX not available", 1);
    return present;
}

void Addon::OnProcessCompleted()
{
}

bool Addon::DoProcessFilesOfDirectory(const std::wstring&, std::wstring&, MKXProgressListener*)
{
    return false;
}

bool Addon::DoVelmoraExportRRFFile()
{
    return false;
}

void Addon::InitAdditionalHandlers(std::vector<std::unique_ptr<MHTTPRequestHandler>>&)
{
}

bool Addon::ShouldDeferToEventLoop(UserMessage kind)
{
    return kind == ECreateParsedDocuments || kind == ECreateMesh || kind == ECreateAttributes;
}

bool Addon::ScheduleEventLoopDrain()
{
    const Host::ModuleId own = ToolsModule::Module().ownModuleId;
    if (own.localId == 0)
        return false;
    return Host_CallFromEventLoop(&own, FourCharCode("KXdq"), kDeferredQueueVersion, nullptr, true, nullptr) == NoError;
}

CProgressWindowBase* Addon::CreateProgressWindow(void*)
{
    return nullptr;
}
