/*
 * Puts the add-on's object on a running host and lets a test steer and watch what lies around it.
 * Through m_script a test decides what the drawing import answers or throws; the processor reads
 * it by reference at each step, so it can change between two calls, and appends what was called to
 * m_calls. Alerts are answered ahead with ExpectAlert and read back with Alerts. StartWith sets up
 * the host, function table, processor factory and library folders before it creates the add-on,
 * and TearDown drops the add-on before it takes these away.
 */
#pragma once
// The tools add-on's object in a host stand-in with the test add-on's function
// table: the drawing import is a recording stand-in that the tests script (what
// its creation steps answer or throw), and the library folders record what is
// connected.
#include <gmock/gmock.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Addon.h"
#include "Binding/HostTable.h"
#include "Config/LocalizationManager.h"
#include "DG/DialogScript.h"
#include "Diagnostics/exceptions.h"
#include "Drawing/CACDocument.h"
#include "Platform/HostLoop.h"
#include "Runtime/FunctionTable.h"
#include "Library/utils.h"
#include "support/HostFixture.h"

namespace korvex::test {

// Other stands for a thrown value that is no exception object, which a handler for exception
// classes does not catch.
enum class Throw { Nothing, KX, Std, Other };

// Left as it is, the script describes a run without trouble: steps succeed, nothing is thrown and
// placing answers 0.
struct Script {
    bool creationSucceeds = true;
    Throw throws = Throw::Nothing;
    int placeResult = 0;
    TACBoundingBox box;
    TProcessFilesResult processResult;
};

// Keeps references to the script and the call list, so both must outlive it; here they are members
// of the fixture.
class RecordingProcessor : public MFileProcessor {
public:
    explicit RecordingProcessor(Script& script, std::vector<std::string>& calls) : m_script(script), m_calls(calls) {}
    TProcessFilesResult ProcessFilesOfDirectory(const std::wstring&, bool, MKXProgressListener&) override
    {
        m_calls.push_back("process");
        return m_script.processResult;
    }
    bool CreateParsedDocuments(const CreationCall&) override { return Create("parsed"); }
    bool CreateMesh(const CreationCall&) override { return Create("mesh"); }
    bool CreateAttributes(const CreationCall&) override { return Create("attributes"); }
    bool CreateWorksheet(const CreationCall&) override { return Create("worksheet"); }
    TACBoundingBox GetBoundingBox() override { return m_script.box; }
    int PlaceDocument(CACDocument&) override
    {
        // The thread goes into the recorded text, so one comparison of m_calls checks both the
        // call and where it ran.
        m_calls.push_back(std::string("place") + (Platform::HostLoop::IsMainThread() ? " on main" : " elsewhere"));
        return m_script.placeResult;
    }

private:
    // The step is recorded before it throws or answers, so a failed step shows in the calls too. A
    // throw takes precedence over creationSucceeds.
    bool Create(const char* what)
    {
        m_calls.push_back(what);
        switch (m_script.throws) {
        case Throw::KX: throw KXException(0, "creation broke");
        case Throw::Std: throw std::runtime_error("boom");
        case Throw::Other: throw 7;
        case Throw::Nothing: break;
        }
        return m_script.creationSucceeds;
    }
    Script& m_script;
    std::vector<std::string>& m_calls;
};

class RecordingFolders : public LibraryFolders {
public:
    std::wstring GetAddonTexturesDir() override { return textures; }
    std::wstring GetAddonObjectsDir() override { return objects; }
    void ConnectLibraryFolders(const std::vector<std::wstring>& folders, const std::vector<std::wstring>& names, bool) override
    {
        // Folders and names belong together by position, so names must be at least as long as
        // folders.
        for (std::size_t i = 0; i < folders.size(); ++i)
            connected.push_back(CUtils::WstringToStringUTF8(names[i] + L" " + folders[i]));
        // Counted apart from the folders: two folders in one call and one folder in each of two
        // calls give the same list but not the same count.
        ++calls;
    }
    std::wstring textures;
    std::wstring objects;
    std::vector<std::string> connected;
    int calls = 0;
};

// Opens what the add-on keeps for its framework.
class OpenAddon : public Addon {
public:
    using Addon::DoProcessFilesOfDirectory;
    using Addon::DoVelmoraExportRRFFile;
    using Addon::GetFileProcessor;
    using Addon::HandleCustomUserMessage;
    using Addon::OnProcessCompleted;
    using AddonBase::m_changeBox;
    using AddonBase::m_changeFlags;
};

class AddonTest : public HostFixture {
protected:
    void SetUp() override { StartWith({"KorvexTestAddon"}); }
    // Starts the host with these add-ons (the test add-on among them), whose
    // function table the add-on object calls through, and starts the object.
    void StartWith(const std::vector<std::string>& addons, HostRuntime::HostOptions options = {})
    {
        StartHost(addons, std::move(options));
        Host().NewProject();
        // The token exists only once the host has loaded the test add-on, so this follows
        // StartHost, and the list of add-ons must name it.
        m_table = HostRuntime::BuildFunctionTable(Host().Find("KorvexTestAddon")->Token(), {});
        Binding::HostTable::Receive(m_table.data());
        // The flag is read here, so a test that wants the import's own processor must clear it
        // before StartWith runs.
        if (m_recordingProcessor)
            SetFileProcessorFactory([this](Addon&) { return std::make_unique<RecordingProcessor>(m_script, m_calls); });
        SetLibraryFolders(&m_folders);
        m_addon = std::make_unique<OpenAddon>();
        m_addon->Start();
    }
    void TearDown() override
    {
        // The add-on goes first, while the function table, the folders and the host it may still
        // call are in place.
        m_addon.reset();
        SetFileProcessorFactory(nullptr);
        SetLibraryFolders(nullptr);
        Binding::HostTable::Forget();
        HostFixture::TearDown();
    }
    // The alerts shown so far: title and message.
    static std::vector<std::pair<std::string, std::string>> Alerts()
    {
        std::vector<std::pair<std::string, std::string>> alerts;
        for (const DG::ShownDialog& dialog : DG::DialogScript::Shown()) {
            std::string message;
            int texts = 0;
            // The message is the second left text of a dialog. The counter moves only on left
            // texts, since the kind is compared first: for the left texts "a", "b", "c" it reads
            // 0, 1, 2 and "b" is taken. A dialog with fewer than two gives an empty message.
            for (const DG::ShownItem& item : dialog.items)
                if (item.kind == DG::ItemKind::LeftText && texts++ == 1)
                    message = item.text;
            alerts.emplace_back(dialog.title, message);
        }
        return alerts;
    }
    static void ExpectAlert()
    {
        // Queues the click on OK, so it has to be called before the code that raises the alert.
        DG::DialogScript::Expect({"", {}, {}, LocalizationManager::Get(LocalizedStringCode::STR_OK)});
    }

    // A member and not a local of StartWith, because HostTable receives a pointer into it that
    // must stay valid until Forget.
    HostRuntime::FunctionTable m_table{};
    // False: the add-on makes the drawing import's own processor.
    bool m_recordingProcessor = true;
    Script m_script;
    std::vector<std::string> m_calls;
    RecordingFolders m_folders;
    std::unique_ptr<OpenAddon> m_addon;
};

} // namespace korvex::test
