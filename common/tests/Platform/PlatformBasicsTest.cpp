/*
 * Exercises small platform helpers inside the running test process: its data root, random bytes
 * and bounded numbers, debug output capture, and module lookup.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "Library/utils.h"
#include "Platform/DebugOutput.h"
#include "Platform/ModuleFile.h"
#include "Platform/SecureRandom.h"

TEST(TestEnvironment, DataRootIsAFreshTemporaryFolder)
{
    const char* root = std::getenv("KORVEX_PROGRAMDATA");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(std::string(root).find("korvex-programdata"), std::string::npos);
}

TEST(SecureRandom, FillsBuffersAndStaysBelowTheBound)
{
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        std::string bytes(16, '\0');
        Platform::SecureRandomBytes(bytes.data(), bytes.size());
        seen.insert(bytes);
    }
    // The set merges equal strings, so 8 means that no two draws matched; buffers left at zero
    // would give 1.
    EXPECT_EQ(seen.size(), 8u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(Platform::SecureRandomBelow(62), 62u);
    EXPECT_THROW(Platform::SecureRandomBelow(0), std::invalid_argument);
}

TEST(DebugOutput, CaptureReceivesTextAndCanBeRemoved)
{
    std::string captured;
    auto previous = Platform::SetDebugOutputCapture([&](const std::string& text) { captured += text; });
    Platform::DebugOutput("line\n");
    // The lambda holds a reference to the local string, so the previous capture is put back before
    // that string goes out of scope.
    Platform::SetDebugOutputCapture(previous);
    EXPECT_EQ(captured, "line\n");
}

TEST(ModuleQueries, HandleIsTheBaseOfTheModuleHoldingTheCode)
{
    void* handle = nullptr;
    CUtils::GetKXModuleHandle(&handle);
    EXPECT_NE(handle, nullptr);
    // The address of a function serves as a probe for the module containing it.
    EXPECT_EQ(handle, Platform::ModuleBaseOfAddress(reinterpret_cast<const void*>(&CUtils::GetKXModuleHandle)));
    EXPECT_FALSE(Platform::OwnModuleFile().empty());
}
