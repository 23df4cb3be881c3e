#pragma once
// The tools add-on's object with the drawing import's own file processor in a
// host stand-in with the fake base add-on: package folders made by the test are
// processed on a worker thread while the host's main thread serves the creation
// steps, as the "process" route does; the route itself is reached over loopback.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "../AddonFixture.h"
#include "Addon/CKXDummyProgressListener.h"
#include "DrawingImport/FileProcessor.h"
#include "ModuleState.h"
#include "ProjectSettings/ProjectSettingsAC.h"
#include "Runtime/UtilityState.h"
#include "UserData/ProjectSettingsImpl.h"
#include "support/LoopbackHttp.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

namespace korvex::test {

namespace fs = std::filesystem;

// A catalogue of one fill of that name.
inline std::string Catalogue(const std::string& fill)
{
    return "<Catalogue><Fill Name=\"" + fill + "\"><Index>2</Index><Flags>DrawingFill</Flags></Fill></Catalogue>";
}

class PackageFixture : public AddonTest {
protected:
    void SetUp() override
    {
        m_recordingProcessor = false;
        StartWith({"KorvexFakeBase", "KorvexTestAddon"});
        ProjectSettingsImpl::RegisterFactory(&CreateProjectSettingsAC);
        ToolsModule::Module().projectOpen = true;
        HostRuntime::Utilities() = {};
        fs::create_directories(fs::path(FileProcessor::GetAddonObjectsDir()));
        fs::create_directories(fs::path(FileProcessor::GetAddonTexturesDir()));
    }
    void TearDown() override
    {
        HostRuntime::Utilities() = {};
        ToolsModule::Module().projectOpen = false;
        AddonTest::TearDown();
        ProjectSettingsImpl::RegisterFactory(nullptr);
    }

    FileProcessor& Processor() { return dynamic_cast<FileProcessor&>(*m_addon->GetFileProcessor()); }
    HostProject::Project& Project() { return Host().GetProject(); }

    // Runs the work on a worker while the main thread serves what it sends there.
    template <typename Work>
    auto WhileServing(Work work)
    {
        auto future = std::async(std::launch::async, work);
        const auto ready = [&future]() { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        // Short turns: the work's end posts nothing that would wake the loop.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready() && std::chrono::steady_clock::now() < bound)
            Platform::HostLoop::RunUntil(ready, std::chrono::milliseconds(20));
        return future.get();
    }

    // Processes the folder, reporting to the listener when one is given.
    TProcessFilesResult Process(const fs::path& folder, MKXProgressListener* listener = nullptr)
    {
        return WhileServing([this, folder, listener]() {
            CKXDummyProgressListener dummy;
            return Processor().ProcessFilesOfDirectory(folder.wstring(), false, listener != nullptr ? *listener : dummy);
        });
    }

    // The text of the exception that processing the folder raised; empty when none.
    std::string ProcessingError(const fs::path& folder)
    {
        try {
            Process(folder);
        } catch (const KXThrowable& error) {
            return error.ToString(0, false);
        }
        return "";
    }

    // Posts the bytes to the add-on's "process" route as the web interface does.
    HttpResponse PostToProcess(const std::string& body, const std::string& fileName)
    {
        const int port = m_addon->GetPorts().at(0);
        const std::string request = "POST /process HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/zip\r\n" +
            std::string(AddonBase::AccessTokenHeader) + ": " + m_addon->GenerateCEFAccessToken() + "\r\n"
                                    "Content-Disposition: attachment; filename=\"" + fileName + "\"\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        return WhileServing([port, request]() { return Exchange(port, request, 30000); });
    }

    // The offer to zoom to what was made, declined.
    static void ExpectZoomQuestion()
    {
        DG::DialogScript::Expect({"", {}, {}, LocalizationManager::Get(LocalizedStringCode::STR_NO)});
    }

    void Pump(const std::function<bool()>& done) { Platform::HostLoop::RunUntil(done, std::chrono::seconds(10)); }

    fs::path NewFolder(const std::string& name)
    {
        const fs::path folder = m_dir.Path() / name;
        fs::create_directories(folder);
        return folder;
    }
    static void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

    static fs::path Objects() { return fs::path(FileProcessor::GetAddonObjectsDir()); }
    static fs::path Textures() { return fs::path(FileProcessor::GetAddonTexturesDir()); }
    static std::wstring Localized(LocalizedStringCode code) { return LocalizationManager::GetW(code); }

    TempDir m_dir{"korvex-packages"};
};

} // namespace korvex::test
