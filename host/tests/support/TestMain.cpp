// Test entry point: every test process gets a fresh data root of its own, so that
// the library copies some tests load never write into the real home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-host-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    setenv("KORVEX_PROGRAMDATA", pattern.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
