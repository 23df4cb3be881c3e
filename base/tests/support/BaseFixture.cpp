#include "support/BaseFixture.h"

#include "Project/ProjectBuilder.h"
#include "Wire/PackedBytes.h"

namespace korvex::test {

void BaseFixture::SetUp()
{
    StartHost({"KorvexBase", "KorvexTestAddon"});
    HostProject::ProjectBuilder builder;
    builder.AddLayer("Walls");
    m_wall = builder.AddWall(Host::WallData());
    m_window = builder.AddOpening(Host::WindowElement, m_wall, Host::OpeningData());
    Host().OpenProject(builder.Build());
    // The test add-on pings the base add-on while it initialises; each test
    // starts with the add-on unpinned to see what its own calls do.
    Host().Find("KorvexBase")->SetKeepInMemory(false);
}

ProbeAnswer BaseFixture::Base(const char* command, const Texts& texts, const Integers& integers, std::size_t buffer)
{
    return Call(kBaseId, FourCharCode(command), 2, texts, integers, buffer);
}

std::string BaseFixture::Packed(const API_Guid& guid)
{
    return KorvexBase::PackBytes(&guid, sizeof guid);
}

bool BaseFixture::Pinned() const
{
    return m_host->Find("KorvexBase")->KeepsInMemory();
}

} // namespace korvex::test
