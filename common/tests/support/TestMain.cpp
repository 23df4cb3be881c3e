// Test entry point: every test process gets its own fresh data root, so no test
// ever writes into the real home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace {

// A death test's child is this program started again; it keeps the data root of the
// test that started it (inherited through the environment), because it ends without
// running destructors and would leave a folder of its own behind.
bool IsDeathTestChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--gtest_internal_run_death_test", 0) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const bool deathTestChild = IsDeathTestChild(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (deathTestChild && std::getenv("KORVEX_PROGRAMDATA") != nullptr)
        return RUN_ALL_TESTS();
    korvex::test::TempDir dataRoot("korvex-programdata");
    setenv("KORVEX_PROGRAMDATA", dataRoot.Path().c_str(), 1);
    return RUN_ALL_TESTS();
}
