#pragma once
// The setting of the tests that run the stand-in signer: a private data root, a
// module folder holding the signer archive the test packs, the settings that
// accept it, the Czech texts, and pauses that are counted instead of slept.
//
// Suites built on it are named "SignerProcess..." so that CTest runs them one at
// a time: the library refuses to start a signer while one runs on the machine.
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Library/utils.h"
#include "Signing/KorvexSigner.h"
#include "Signing/SigningTestSupport.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedEnvironment.h"
#include "support/SignerArchive.h"
#include "support/TempDir.h"

namespace korvex::test {

class SignerProcessFixture : public testing::Test {
protected:
    SignerProcessFixture()
    {
        std::filesystem::create_directories(m_module);
        CUtils::SetModuleFilePath(WidePath(m_module / "libKorvex_Common.so"));
        Configure("");
        Pauses().clear();
        KorvexSigner::SetPauseForTests(RecordPause);
    }

    ~SignerProcessFixture() override
    {
        KorvexSigner::SetPauseForTests(nullptr);
        CUtils::SetModuleFilePath(L"");
    }

    // The settings that accept the packed archive, then the extra lines.
    void Configure(const std::string& extraLines)
    {
        m_config.reset();
        m_config.emplace("consoleLog=2\r\n" + SignerSettingLines() + "\r\n" + extraLines);
    }

    // A script that records what the signer got, prints the lines and ends with
    // the exit code; a blocking one waits for Release first.
    Json::Value Script(int exitCode, const std::vector<std::string>& lines = {}, bool blocking = false) const
    {
        Json::Value script(Json::objectValue);
        script["record"] = m_record.string();
        script["exit"] = exitCode;
        script["lines"] = Json::Value(Json::arrayValue);
        for (const std::string& line : lines)
            script["lines"].append(line);
        if (blocking)
            script["waitFor"] = m_release.string();
        return script;
    }

    void Pack(const Json::Value& script) const { WriteSignerArchive(m_module, script.toStyledString()); }

    // What the last signer recorded; null when nothing was recorded.
    Json::Value Record() const
    {
        Json::Value record;
        if (std::filesystem::exists(m_record))
            Json::Reader().parse(ReadFile(m_record), record);
        return record;
    }

    std::vector<std::string> RecordedArguments() const
    {
        std::vector<std::string> arguments;
        const Json::Value record = Record();
        for (const Json::Value& argument : record["arguments"])
            arguments.push_back(argument.asString());
        return arguments;
    }

    bool WaitForRecord() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(m_record)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    void Release() const { WriteFile(m_release, ""); }

    std::filesystem::path SigningFolder() const
    {
        return std::filesystem::path(CUtils::WstringToStringUTF8(CUtils::GetTempPathKX())) / ("signing-" + std::to_string(geteuid()));
    }

    // The names in the private signing folder (none when it does not exist).
    std::vector<std::string> LeftInSigningFolder() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(SigningFolder(), ignored))
            names.push_back(entry.path().filename().string());
        return names;
    }

    static std::vector<int>& Pauses()
    {
        static std::vector<int> pauses;
        return pauses;
    }

    static void RecordPause(int milliseconds)
    {
        static std::mutex lock;
        std::lock_guard<std::mutex> guard(lock);
        Pauses().push_back(milliseconds);
    }

    TempDir m_dataRoot{"korvex-signer-data"};
    ScopedEnvironment m_root{"KORVEX_PROGRAMDATA", m_dataRoot.Path().string()};
    TempDir m_work{"korvex-signer-work"};
    std::filesystem::path m_module = m_work / "module";
    std::filesystem::path m_record = m_work / "record.json";
    std::filesystem::path m_release = m_work / "release";
    std::optional<ScopedConfigFile> m_config;
    ScopedSignerTexts m_texts;
};

} // namespace korvex::test
