/*
 * Settings objects made by the registered factory share one mutex-guarded text. Each parses it on
 * its first load, and one that was told of a change serializes its store over it when destroyed,
 * so Document() shows a change only after that object is gone.
 */
#include "support/ProjectSettingsStandIn.h"

#include <mutex>

#include "UserData/ProjectSettingsImpl.h"

namespace korvex::test {
namespace {

std::mutex g_mutex;
std::string g_document;

class StandInSettings : public ProjectSettingsImpl {
public:
    static ProjectSettingsImpl* Create() { return new StandInSettings(); }

    void LoadProperties() override
    {
        if (m_loaded)
            return;
        // Set for an empty document too, so later loads return at once until InvalidateProperties
        // clears the flag.
        m_loaded = true;
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_document.empty())
            m_store.ReadFromMemory(g_document.c_str());
    }
    void PropertiesChanged() override { m_changed = true; }
    bool GetProjectOffset(Point3DKX&) override { return false; }
    void InvalidateProperties() override { m_loaded = false; }

protected:
    ~StandInSettings() override
    {
        if (!m_changed)
            return;
        std::lock_guard<std::mutex> lock(g_mutex);
        m_store.Serialize(g_document);
    }

private:
    bool m_loaded = false;
    bool m_changed = false;
};

} // namespace

ScopedProjectSettings::ScopedProjectSettings(const std::string& document)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_document = document;
    }
    ProjectSettingsImpl::RegisterFactory(&StandInSettings::Create);
}

ScopedProjectSettings::~ScopedProjectSettings()
{
    // Done before taking the lock: g_mutex is not recursive, and the destructor of a changed
    // settings object locks it too.
    ProjectSettingsImpl::RegisterFactory(nullptr);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_document.clear();
}

std::string ScopedProjectSettings::Document()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_document;
}

} // namespace korvex::test
