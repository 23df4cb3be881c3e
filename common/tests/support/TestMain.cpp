// Test entry point: every test process gets its own fresh data root, so no test
// ever writes into the real home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    korvex::test::TempDir dataRoot("korvex-programdata");
    setenv("KORVEX_PROGRAMDATA", dataRoot.Path().c_str(), 1);
    return RUN_ALL_TESTS();
}
