// Test entry point: every test process gets a fresh data root of its own, so that
// the library copies some tests load never write into the real home folder, and
// every address outside the machine goes through the standard proxy variables to a
// closed loopback port, so that the real add-ons' own requests (their plug-in
// update checks among them) never leave the machine.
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
    for (const char* variable : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        setenv(variable, "http://127.0.0.1:9", 1);
    for (const char* variable : {"no_proxy", "NO_PROXY"})
        setenv(variable, "127.0.0.1,localhost", 1);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
