/*
 * Reaches the add-on's settings and map layout through exported symbols, looked up by name on each
 * call and cast to the function types below. These types must match the add-on's exports, as the
 * casts check nothing. Module data skips the add-on and is read and written in the project's own
 * map.
 */
#include "support/SettingsFixture.h"

#include "GS/UniString.h"

namespace korvex::test {

namespace {

using Setter = void (*)(GSErrCode (*)(const char*, const API_Guid*, Int32));
using SettingsProbe = GSErrCode (*)(const char*, const char*, char*, std::size_t);
using ReadPlacement = GSErrCode (*)(double*);
using WritePlacement = GSErrCode (*)(const double*);

} // namespace

void SettingsFixture::SetUp()
{
    StartHost({"KorvexBase"});
    // A recorder from an earlier test would stand in for the actions.
    if (auto set = reinterpret_cast<Setter>(Host().Find("KorvexBase")->Symbol("KorvexBaseSetActionRecorder")))
        set(nullptr);
}

void SettingsFixture::Open(HostProject::ProjectBuilder& builder)
{
    Host().OpenProject(builder.Build());
}

std::string SettingsFixture::Setting(const std::string& key, const char* newValue)
{
    auto probe = reinterpret_cast<SettingsProbe>(Host().Find("KorvexBase")->Symbol("KorvexBaseSettingsProbe"));
    char value[1024] = {};
    // A missing hook and a failing one give the same "!error"; the buffer starts zeroed and holds
    // 1024 bytes with the NUL.
    if (probe == nullptr || probe(key.c_str(), newValue, value, sizeof value) != NoError)
        return "!error";
    return value;
}

std::optional<HostProject::StoredData> SettingsFixture::ModuleData(const std::string& name)
{
    // The key pairs the module's id with the name, and find adds no entry when there is none.
    auto found = Project().ModuleData().find({kBaseId, GS::UniString::FromUtf8(name).Units()});
    if (found == Project().ModuleData().end())
        return std::nullopt;
    return found->second;
}

void SettingsFixture::StoreModuleData(HostProject::Project& project, const std::string& name, const std::string& text,
    Int32 version)
{
    HostProject::StoredData data;
    data.version = version;
    data.platformSign = 0x5757;
    data.bytes = text;
    // Data already stored under the name is replaced. The project is a parameter, so one not yet
    // opened can be filled too.
    project.ModuleData()[{kBaseId, GS::UniString::FromUtf8(name).Units()}] = data;
}

GSErrCode SettingsFixture::ReadMapLayout(Placement& placement)
{
    auto read = reinterpret_cast<ReadPlacement>(Host().Find("KorvexBase")->Symbol("KorvexBaseReadMapLayout"));
    double values[4] = {};
    const GSErrCode result = read(values);
    // The values are copied even when the hook fails, so placement is overwritten either way;
    // check the result first.
    placement = {values[0], values[1], values[2], values[3]};
    return result;
}

GSErrCode SettingsFixture::WriteMapLayout(const Placement& placement)
{
    auto write = reinterpret_cast<WritePlacement>(Host().Find("KorvexBase")->Symbol("KorvexBaseWriteMapLayout"));
    // The order x, y, angle, fourth must stay the same as in ReadMapLayout.
    const double values[4] = {placement.x, placement.y, placement.angle, placement.fourth};
    return write(values);
}

} // namespace korvex::test
