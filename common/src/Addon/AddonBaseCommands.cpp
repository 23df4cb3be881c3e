// AddonBase: the command codes of the host add-on, the direct openings and the
// connectivity test before a launch.
#include "Addon/AddonBase.h"
#include "Addon/CAddOnLogic.h"
#include "Config/KXLogger.h"
#include "MTUtils/LockedSection.h"
#include "Network/SocketFactory.h"

namespace Korvec {

// Turns command codes and tool paths into calls on the bridge controller, and holds two jobs
// beside it: the partner export and a connection test. A code goes through the table here to a
// path, which ExecuteAddonCommand passes to RunCEFCommand; ExecuteAddonCustomCommand passes its
// caller's path unchanged. Until the controller exists, openings answer LaunchFailed, while a
// config reload answers 0 and closing does nothing. The export depends on the stop flag and on the
// calling thread, since it may have to wait for the main thread.
const char* AddonCommandToolPath(AddonCommand code)
{
    switch (code) {
    case ECommandDetail: return "detail";
    case ECommandDataVerification: return "tools/data-verification";
    case ECommandReports: return "tools/reports";
    case ECommandVelmoraSettings: return "velmora/settings";
    case ECommandVelmoraInstanceAssignment: return "velmora/instance-assignment";
    case ECommandVelmoraTypeAssignment: return "velmora/type-assignment";
    case ECommandVelmoraEstimations: return "velmora/estimations";
    case ECommandPalette: return "palette";
    case ECommandMaterial: return "material";
    case ECommandSandwich: return "sandwich";
    case ECommandSetting: return "setting";
    case ECommandSettingOffline: return "client://setting/offline";
    case ECommandSigning: return "tools/signing";
    case ECommandCadastre: return "cadastre";
    case ECommandIfcTranslatorHelp: return "help/ifc-translator";
    case ECommandObject: return "object";
    case ECommandWindLoad: return "tools/wind-load";
    default: return "";
    }
}

} // namespace Korvec

namespace {

constexpr int CommandWithoutAction = -1;
constexpr int KeepConnectionSeconds = 10;

} // namespace

int AddonBase::ExecuteAddonCommand(Korvec::AddonCommand code)
{
    const char* const function = "AddonBase::ExecuteAddonCommand";
    KX_LOG_AS(false, function, "SCOPE Started ExecuteAddonCommand {0}", static_cast<int>(code));
    if (code == Korvec::ECommandNone)
        return CommandWithoutAction;
    int result = 0;
    // Two codes open no tool and so must be caught before the path lookup, which would give them
    // the empty default path.
    if (code == Korvec::ECommandReloadConfig)
        result = m_bridge ? m_bridge->SendReloadConfig() : 0;
    else if (code == Korvec::ECommandCheckPluginUpdates)
        result = CheckForPluginUpdates();
    else
        result = m_bridge ? m_bridge->RunCEFCommand(Korvec::AddonCommandToolPath(code)) : CAddOnLogic::LaunchFailed;
    KX_LOG_AS(false, function, "SCOPE FINISHED ExecuteAddonCommand {0}", static_cast<int>(code));
    return result;
}

int AddonBase::ExecuteAddonCustomCommand(const std::string& toolPath)
{
    const char* const function = "AddonBase::ExecuteAddonCustomCommand";
    KX_LOG_AS(false, function, "SCOPE Started ExecuteAddonCommand {0}", toolPath);
    const int result = m_bridge ? m_bridge->RunCEFCommand(toolPath) : CAddOnLogic::LaunchFailed;
    KX_LOG_AS(false, function, "SCOPE FINISHED ExecuteAddonCommand {0}", toolPath);
    return result;
}

bool AddonBase::VelmoraExportRRFFile()
{
    {
        // The lock covers only the flag and ends with this block, so it is not held while the
        // export runs or a message waits for the main thread. Testing here also stops the direct
        // call below, which never passes the queue.
        MTUtils::LockedSection lock(m_mutex);
        if (m_stopping)
            return false;
    }
    // Only the answer 1 counts as success, so the queue's own results, such as -741562 after a
    // stop, become false.
    if (m_marshalProcessing && !IsCurrentThreadMain())
        return SendMainThreadMessage(EVelmoraExportRRFFile, 0, nullptr, false) == 1;
    return DoVelmoraExportRRFFile();
}

void AddonBase::TestNetworkConnectivity(const std::string& url)
{
    SocketFactory& factory = SocketFactory::GetDefault();
    // This add-on is passed as the authenticator, so a login request arrives in
    // GetCredentialsForRealm, which may wait for the main thread. When GetConnection throws, there
    // is no connection to release and the exception reaches the caller.
    Network::Socket* connection = factory.GetConnection(url, nullptr, this);
    factory.ReleaseConnection(connection, KeepConnectionSeconds);
}

void AddonBase::CloseCefWindow()
{
    if (m_bridge)
        m_bridge->CloseBridge();
}
