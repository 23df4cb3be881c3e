// The common library exists twice in a host's process, once for each add-on: two
// files with their own names, each binding to itself, over one platform layer.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

namespace {

void* OpenLocal(const char* file)
{
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    return library;
}

} // namespace

TEST(TwoLibraryCopies, EachCopyHasItsOwnSingletonsAndBothShareThePlatformLayer)
{
    void* tools = OpenLocal(KORVEX_COMMON_LIBRARY);
    void* base = OpenLocal(KORVEX_COMMON_BASE_LIBRARY);
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_NE(tools, base);

    using Instance = void* (*)();
    const char* const logger = "_ZN9CKXLogger11GetInstanceEv";
    const auto toolsLogger = reinterpret_cast<Instance>(dlsym(tools, logger));
    const auto baseLogger = reinterpret_cast<Instance>(dlsym(base, logger));
    ASSERT_NE(toolsLogger, nullptr);
    ASSERT_NE(baseLogger, nullptr);
    EXPECT_NE(toolsLogger, baseLogger) << "each copy has its own code";
    EXPECT_NE(toolsLogger(), baseLogger()) << "and its own logger";

    const char* const provider = "_ZN8Platform20CurrentUserInterfaceEv";
    EXPECT_NE(dlsym(tools, provider), nullptr);
    EXPECT_EQ(dlsym(tools, provider), dlsym(base, provider)) << "one user-interface provider for the process";
}
