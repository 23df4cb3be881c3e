// The base add-on's IFC definition manager: its definitions in the "IFC" block of
// the unnamed module data, and one manager installed per opened project.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "support/SettingsFixture.h"

using namespace korvex::test;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

// The tests reach the manager through a probe function exported by the add-on and check the result
// in the project's module data.
class IfcDefinitionManagerTest : public SettingsFixture {
protected:
    // Nothing is read back when persisting; the one-byte buffer merely fills the parameter.
    int Persist(const std::string& text)
    {
        char unused[1] = {};
        return Probe()(true, text.c_str(), unused, sizeof unused);
    }

    // The buffer starts zeroed, so the text is empty when the probe writes nothing. Definitions
    // expected here have to fit into 4096 bytes with their NUL.
    int Load(std::string& text)
    {
        char loaded[4096] = {};
        const int result = Probe()(false, nullptr, loaded, sizeof loaded);
        text = loaded;
        return result;
    }

    using ProbeFunction = int (*)(bool, const char*, char*, std::size_t);
    // The symbol is looked up on each call and needs the add-on loaded. The cast is unchecked, so
    // the pointer type must match the exported function exactly.
    ProbeFunction Probe()
    {
        return reinterpret_cast<ProbeFunction>(Host().Find("KorvexBase")->Symbol("KorvexBaseIfcDefinitionsProbe"));
    }

    HostProject::ProjectBuilder m_builder;
};

} // namespace

TEST_F(IfcDefinitionManagerTest, LoadOfMissingDataGivesItsCodeAndPersistCreatesIt)
{
    Open(m_builder);
    std::string text;
    EXPECT_EQ(Load(text), APIERR_NOMODULEDATA);

    // The text holds an <Other/> beside the IFC block. Just the IFC block may be stored, even when
    // the module data are newly created.
    EXPECT_EQ(Persist("<KorvexUserData version=\"1.0\"><CustomProperties><IFC Updated=\"u\"><IFCPropertySet><Name>Pset_A"
                      "</Name></IFCPropertySet></IFC><Other/></CustomProperties></KorvexUserData>"),
        NoError);
    const auto stored = ModuleData("");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->version, 1);
    EXPECT_THAT(stored->bytes.value_or(""), HasSubstr("<Name>Pset_A</Name>"));
    EXPECT_THAT(stored->bytes.value_or(""), Not(HasSubstr("<Other")));
    EXPECT_EQ(Load(text), NoError);
    EXPECT_THAT(text, HasSubstr("<IFC Updated=\"u\"><IFCPropertySet>"));
}

TEST_F(IfcDefinitionManagerTest, PersistReplacesOnlyTheIfcBlock)
{
    // Stored before the project opens, with content outside CustomProperties and on both sides of
    // the IFC block, so a write that rebuilt the document would lose one of them.
    StoreModuleData(m_builder.Get(), "",
        "<KorvexUserData version=\"1.0\"><Properties><Unique><Kept>1</Kept></Unique></Properties><CustomProperties>"
        "<Before a=\"1\"/><IFC><Old/></IFC><After>t</After></CustomProperties></KorvexUserData>");
    Open(m_builder);
    EXPECT_EQ(Persist("<KorvexUserData version=\"1.0\"><CustomProperties><IFC><New/></IFC></CustomProperties>"
                      "</KorvexUserData>"),
        NoError);
    const std::string stored = ModuleData("")->bytes.value_or("");
    EXPECT_THAT(stored, HasSubstr("<Kept>1</Kept>"));
    // The block is written back through an XML printer, which puts a space before "/>", so the
    // expected text differs from the one stored above.
    EXPECT_THAT(stored, HasSubstr("<Before a=\"1\" />"));
    EXPECT_THAT(stored, HasSubstr("<After>t</After>"));
    EXPECT_THAT(stored, HasSubstr("<IFC><New /></IFC>"));
    EXPECT_THAT(stored, Not(HasSubstr("Old")));

    // Replacing one block needs the stored document read first. If that fails, writing would
    // destroy data that could not be understood, so the old bytes must stay.
    StoreModuleData(Project(), "", "<broken");
    EXPECT_NE(Persist("<KorvexUserData version=\"1.0\"/>"), NoError) << "a read error is returned";
    EXPECT_EQ(ModuleData("")->bytes.value_or(""), "<broken") << "and nothing is stored";
}

TEST_F(IfcDefinitionManagerTest, EachOpenInstallsOneManagerAndNoExceptionReachesTheHost)
{
    Open(m_builder);
    std::string text;
    EXPECT_EQ(Load(text), APIERR_NOMODULEDATA) << "the add-on's manager is installed";

    // A second open event arrives with the manager still in place. It must neither log an
    // exception nor leave the project without a manager.
    Host().SendProjectEvent(Host::ProjectOpen);
    EXPECT_THAT(DebugLines("ProjectEventHandler"), IsEmpty()) << "an open without a close keeps the manager";
    EXPECT_EQ(Load(text), APIERR_NOMODULEDATA);

    Host().CloseProject();
    // After a close, the next open has to install a manager again, which the probe shows by
    // answering with the code for missing data.
    Open(m_builder);
    EXPECT_THAT(DebugLines("ProjectEventHandler"), IsEmpty());
    EXPECT_EQ(Load(text), APIERR_NOMODULEDATA) << "the last open installed its own";
}
