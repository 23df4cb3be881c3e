// The add-on's plug-ins: its plug-in manager and the runs of plug-ins through it.
#include <json/value.h>

#include "Addon/AddonBase.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Plugins/PluginFiles.h"
#include "Plugins/PluginManager.h"

namespace {

const char* const kNoManager = "No plugin manager";

} // namespace

std::unique_ptr<PluginManager> AddonBase::CreatePluginManager()
{
    return std::make_unique<PluginManager>(this, Config()->GetBoolProperty("download_untested_plugins", false));
}

// Without a manager no check starts and the answer is 0.
int AddonBase::CheckForPluginUpdates()
{
    return m_pluginManager ? m_pluginManager->CheckForPluginUpdates() : 0;
}

// Without a manager the error travels inside the answer text, not as an exception, so callers have
// to look into the answer.
std::string AddonBase::ExecutePlugin(const std::wstring& name, const std::string& request)
{
    if (!m_pluginManager)
        return PluginFiles::ErrorOnlyAnswer(kNoManager);
    return m_pluginManager->ExecutePlugin(name, request, true);
}

void AddonBase::ExecutePlugin(const std::wstring& name, const Json::Value& request, Json::Value& response)
{
    if (!m_pluginManager) {
        // Starts from a fresh object, so whatever the caller left in response is gone and "error"
        // is its only member.
        response = Json::Value(Json::objectValue);
        response["error"] = kNoManager;
        return;
    }
    m_pluginManager->ExecutePlugin(name, request, response);
}
