/*
 * Runs a host inside the test process and turns what it recorded into test failures. StartHost
 * must come first, since the calls and DebugLines use m_host unchecked. Probe adds its name to the
 * entries and goes through Call, which builds a parameter list, runs the command and reads the
 * text from the buffer. Much of the state checked in TearDown is process-wide, so it is cleared
 * both before and after a test.
 */
#include "support/HostFixture.h"

#include "Api/ErrorCodes.h"
#include "DG/DialogScript.h"
#include "DG/FileDialog.h"
#include "GS/Blocks.h"
#include "GS/MainThreadCheck.h"
#include "Platform/HostLoop.h"
#include "Runtime/EscapedExceptions.h"
#include "Runtime/InterfaceState.h"
#include "Runtime/UtilityState.h"

namespace korvex::test {

namespace {

const Host::ModuleId kTestAddon{1263489624, 99};

// What a host and its test leave in the process, once the host is gone.
void ForgetTheHostsRecords()
{
    // The host made this thread the main thread; the next test's host makes its own.
    Platform::HostLoop::ForgetMainThread();
    DG::DialogScript::Reset();
    DG::FileDialog::Reset();
    HostRuntime::Interface() = {};
    HostRuntime::Utilities() = {};
}

} // namespace

std::filesystem::path AddonFile(const std::string& name)
{
    // The host's own add-ons lie in folders of their own, which korvex-host does not load.
    const std::filesystem::path folder(KORVEX_HOST_ADDON_DIR);
    if (name == "KorvexFakeBase")
        return folder / "fake" / (name + ".apx");
    if (name == "KorvexTestAddon")
        return folder / "test" / (name + ".apx");
    return folder / (name + ".apx");
}

HostFixture::HostFixture()
{
    // These records outlive a host, so anything noted before this test would otherwise be counted
    // against it.
    GS::MainThreadCheck::ClearViolations();
    HostRuntime::EscapedExceptions::Clear();
    DG::DialogScript::Reset();
}

void HostFixture::TearDown()
{
    // A test that never called StartHost has no host to check; the process-wide checks below still
    // run.
    if (m_host) {
        m_host->Shutdown();
        if (m_host->UserInterface() != nullptr) {
            EXPECT_EQ(m_host->UserInterface()->UnexpectedDialogs(), std::vector<std::string>());
        }
        EXPECT_EQ(m_host->Parameters().OpenLists(), 0u) << "parameter lists left open";
    }
    // The host goes before the checks below, so that violations and exceptions during its
    // destruction are counted too.
    m_host.reset();
    EXPECT_EQ(GS::MainThreadCheck::Violations(), std::vector<std::string>());
    EXPECT_EQ(HostRuntime::EscapedExceptions::All(), std::vector<std::string>());
    EXPECT_EQ(DG::DialogScript::Failures(), std::vector<std::string>());
    EXPECT_EQ(DG::DialogScript::PendingAnswers(), 0u) << "scripted dialogs never shown";
    // Last, because the checks above read records that this resets.
    ForgetTheHostsRecords();
}


HostRuntime::AddonHost& HostFixture::StartHost(const std::vector<std::string>& addons, HostRuntime::HostOptions options)
{
    m_host = std::make_unique<HostRuntime::AddonHost>(std::move(options));
    // Load answers an empty text on success and the reason otherwise. A failure is noted and the
    // remaining add-ons are still loaded.
    for (const std::string& addon : addons)
        EXPECT_EQ(m_host->Load(AddonFile(addon)), "");
    for (const auto& [name, result] : m_host->Initialize())
        EXPECT_EQ(result, NoError) << name;
    return *m_host;
}

ProbeAnswer HostFixture::Probe(const std::string& probe, const std::vector<std::pair<std::string, std::string>>& texts,
    const std::vector<std::pair<std::string, Int32>>& integers)
{
    std::vector<std::pair<std::string, std::string>> entries = texts;
    // The probe's name travels as one more text entry, by which the test add-on's single command
    // tells its probes apart.
    entries.emplace_back("probe", probe);
    return Call(kTestAddon, FourCharCode("KXT0"), 1, entries, integers);
}

ProbeAnswer HostFixture::Call(const Host::ModuleId& target, GSType command, Int32 version,
    const std::vector<std::pair<std::string, std::string>>& texts,
    const std::vector<std::pair<std::string, Int32>>& integers, std::size_t bufferSize)
{
    HostRuntime::ParameterLists& lists = m_host->Parameters();
    GSHandle list = nullptr;
    EXPECT_EQ(lists.Create(&list), NoError);
    for (const auto& [name, text] : texts) {
        // The pointers lead into the caller's strings, which live until after the list is disposed
        // of below.
        Host::CommandParameter entry{0, name.c_str(), Host::TextEntry, 0, 0.0, text.c_str()};
        EXPECT_EQ(lists.Add(list, &entry), NoError) << name;
    }
    for (const auto& [name, value] : integers) {
        Host::CommandParameter entry{0, name.c_str(), Host::IntegerEntry, value, 0.0, nullptr};
        EXPECT_EQ(lists.Add(list, &entry), NoError) << name;
    }
    GSPtr buffer = GS::NewClearPtr(bufferSize);
    ProbeAnswer answer;
    answer.code = m_host->CallCommand(target, command, version, list, buffer);
    // A code counts as a length only when it leaves room for the NUL: with a buffer of 6, a code
    // of 5 is read and one of 6 is not. Zero, negative codes and large positive error codes leave
    // the text empty.
    if (answer.code > 0 && static_cast<std::size_t>(answer.code) < bufferSize)
        answer.text.assign(buffer, static_cast<std::size_t>(answer.code));
    GS::DisposePtr(buffer);
    lists.Dispose(list);
    return answer;
}

std::vector<std::string> HostFixture::DebugLines(const std::string& prefix) const
{
    std::vector<std::string> lines;
    // Searching backwards from position 0 can match only at the start of the line.
    for (const std::string& line : m_host->Record().DebugLines())
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace korvex::test
