/*
 * Reads the project settings from host functions into the inherited store and hands them back from
 * the destructor. Install has to run before the first object is used, since each step fetches its
 * function from the shared atomics when it runs. PropertiesChanged only sets a flag that the
 * destructor checks. Loading and saving each give the host the id of a new completion record and
 * then wait on that record.
 */
#include "Flat/ProjectSettingsCS.h"

#include <atomic>

#include <json/value.h>
#include <json/writer.h>

#include "Config/KXLogger.h"
#include "Flat/FlatBorder.h"
#include "Flat/ValueCallbacks.h"

namespace {

std::atomic<KXSettingsLoad> g_load{nullptr};
std::atomic<KXSettingsSave> g_save{nullptr};
std::atomic<KXSettingsOffset> g_offset{nullptr};

} // namespace

void ProjectSettingsCS::Install(KXSettingsLoad load, KXSettingsSave save, KXSettingsOffset offset)
{
    g_load.store(load);
    g_save.store(save);
    g_offset.store(offset);
    RegisterFactory(&ProjectSettingsCS::Create);
}

ProjectSettingsImpl* ProjectSettingsCS::Create()
{
    return new (std::nothrow) ProjectSettingsCS();
}

ProjectSettingsCS::~ProjectSettingsCS()
{
    const KXSettingsSave save = g_save.load();
    if (!m_modified || !save)
        return;
    if (m_loadFailed) {
        KX_LOG(true, "Project settings changed after a failed load: the change is dropped, not saved");
        return;
    }
    // Destructors are noexcept by default, so an exception leaving this one would end the process.
    try {
        SaveToHost(save);
    } catch (const std::exception& error) {
        KX_LOG(true, "Saving the project settings failed: {0}", error.what());
    }
}

void ProjectSettingsCS::LoadProperties()
{
    if (m_loaded)
        return;
    // Set before the host is called, so that a nested call during the load returns at once.
    m_loaded = true;
    const KXSettingsLoad load = g_load.load();
    if (!load)
        return;
    // LoadFromHost returns false before it touches the store, so these defaults stay in place
    // after such a load.
    m_store.MakeDefault();
    m_loadFailed = !LoadFromHost(load);
    // Filling the store is no change of the settings.
    m_modified = false;
}

bool ProjectSettingsCS::LoadFromHost(KXSettingsLoad load)
{
    auto* record = new Flat::StringCallback();
    try {
        Flat::CallHost(load, record->Id());
    } catch (...) {
        Flat::CompletableBase::Abandon(record);
        throw;
    }
    const Flat::CompletableBase::Outcome outcome = Flat::CompletableBase::Await(record, 0);
    if (outcome.code != 0)
        return false;
    Json::Value settings;
    const std::u16string text = Flat::Utf16Of(outcome.first);
    if (!Flat::ParseJsonText(text.c_str(), settings) || !settings.isObject())
        return false;
    LoadPropertiesFromJSON(settings);
    return true;
}

void ProjectSettingsCS::SaveToHost(KXSettingsSave save)
{
    Json::Value settings;
    DumpPropertiesToJSON(settings);
    // Kept in a named local so that the pointer given to the host stays valid until Await returns.
    const std::u16string text = Flat::Utf16OfUtf8(Json::FastWriter().write(settings));
    auto* record = new Flat::IntCallback();
    try {
        Flat::CallHost(save, text.c_str(), record->Id());
    } catch (...) {
        Flat::CompletableBase::Abandon(record);
        throw;
    }
    Flat::CompletableBase::Await(record, 0);
}

void ProjectSettingsCS::PropertiesChanged()
{
    m_modified = true;
}

bool ProjectSettingsCS::GetProjectOffset(Point3DKX& offset)
{
    double xyz[3] = {0.0, 0.0, 0.0};
    const KXSettingsOffset function = g_offset.load();
    const bool given = function && Flat::CallHost(function, xyz);
    // The point is written in either case: with no function installed it becomes 0, 0, 0 and the
    // result is false.
    offset = Point3DKX{xyz[0], xyz[1], xyz[2]};
    return given;
}

void ProjectSettingsCS::InvalidateProperties()
{
    m_loaded = false;
    m_loadFailed = false;
}
