#pragma once
// The setting of the tests that run the Java signer's stand-in on the installed
// Java runtime: a private data root, a module folder holding the stand-in jar,
// java_path set to the installed runtime, and a script for the stand-in.
//
// After every test no task folder may remain in the private signing folder, and
// no log line may hold the time-stamp password.
#include <gtest/gtest.h>

#include <json/value.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "Formats/JsonUtils.h"
#include "Library/utils.h"
#include "Signing/JavaSignerHelper.h"
#include "Signing/SigningTestSupport.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace korvex::test {

// The password every test request carries; it must never reach the log.
inline const char* const TsaPassword = "tsa-Secret-7319";

// Collects what threads write to a stream, safely from any thread.
class LockedCapture : public std::streambuf {
public:
    std::string Text()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_text;
    }

protected:
    int overflow(int c) override
    {
        if (c != traits_type::eof()) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_text += static_cast<char>(c);
        }
        return c;
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_text.append(data, static_cast<size_t>(size));
        return size;
    }

private:
    std::mutex m_lock;
    std::string m_text;
};

// Waits, within a generous bound, until the condition holds.
template <typename Condition>
bool WaitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class JavaSignerFixture : public testing::Test {
protected:
    JavaSignerFixture()
    {
        std::filesystem::create_directories(m_module);
        std::filesystem::copy_file(KORVEX_TEST_JAVA_SIGNER, m_module / "kxsigner.jar");
        CUtils::SetModuleFilePath(WidePath(m_module / "libKorvex_Common.so"));
        JavaSignerHelper::ForgetJavaForTests();
        Configure("");
    }

    ~JavaSignerFixture() override
    {
        JavaSignerHelper::ForgetJavaForTests();
        CUtils::SetModuleFilePath(L"");
    }

    void TearDown() override
    {
        EXPECT_EQ(LeftInSigningFolder(), std::vector<std::string>());
        EXPECT_EQ(CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText()).find(TsaPassword), std::string::npos);
    }

    // java_path is the installed runtime unless the lines set it, then the lines.
    void Configure(const std::string& lines)
    {
        const std::string java =
            lines.find("java_path=") == std::string::npos ? std::string("java_path=") + KORVEX_TEST_JAVA + "\r\n" : "";
        m_config.reset();
        m_config.emplace("consoleLog=2\r\n" + java + lines);
    }

    // The stand-in's script: the record files and the given properties.
    void Script(const std::map<std::string, std::string>& properties) const
    {
        std::string text = "record=" + Escaped(m_record.string()) + "\n";
        for (const auto& [name, value] : properties)
            text += name + "=" + Escaped(value) + "\n";
        WriteFile(m_module / "kxsigner.script", text);
    }

    // A new file with content of its own, so that its analysis is not cached yet.
    std::filesystem::path NewPdf(const std::string& name) const
    {
        static int counter = 0;
        const std::filesystem::path path = m_work / name;
        WriteFile(path, "%PDF-1.4\n% " + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-"
                + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "\n%%EOF\n");
        return path;
    }

    // The task the stand-in last received; null when it received none.
    Json::Value Task() const
    {
        Json::Value task;
        std::string errors;
        if (std::filesystem::exists(m_record))
            JsonUtils::Parse(ReadFile(m_record), task, errors);
        return task;
    }

    // How often the stand-in ran.
    int Runs() const
    {
        std::istringstream runs(ReadFile(m_record.string() + ".runs"));
        int count = 0;
        for (std::string line; std::getline(runs, line);)
            ++count;
        return count;
    }

    void Release() const { WriteFile(m_release, ""); }

    std::vector<std::string> LeftInSigningFolder() const
    {
        const std::filesystem::path folder =
            std::filesystem::path(CUtils::WstringToStringUTF8(CUtils::GetTempPathKX())) / ("signing-" + std::to_string(geteuid()));
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            names.push_back(entry.path().filename().string());
        return names;
    }

    static std::string Escaped(const std::string& value)
    {
        std::string escaped;
        for (char c : value) {
            if (c == '\\')
                escaped += "\\\\";
            else if (c == '\n')
                escaped += "\\n";
            else if (c == '\r')
                escaped += "\\r";
            else if (c == ' ' && escaped.empty())
                escaped += "\\ "; // a leading blank would be dropped
            else
                escaped += c;
        }
        return escaped;
    }

    TempDir m_dataRoot{"korvex-java-data"};
    ScopedEnvironment m_root{"KORVEX_PROGRAMDATA", m_dataRoot.Path().string()};
    TempDir m_work{"korvex-java-work"};
    std::filesystem::path m_module = m_work / "module";
    std::filesystem::path m_record = m_work / "task.json";
    std::filesystem::path m_release = m_work / "release";
    std::optional<ScopedConfigFile> m_config;
};

} // namespace korvex::test
