// The system proxy settings: the environment, the settings file over it, and an
// empty record when nothing is set.
#include <gtest/gtest.h>

#include "Platform/SystemProxySettings.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

using korvex::test::ScopedEnvironment;

namespace {

struct Environment {
    std::optional<std::string> http, https, noProxy;
};

std::string Describe(const Platform::SystemProxyConfig& config)
{
    auto text = [](const std::optional<std::wstring>& value) {
        return value ? std::string(value->begin(), value->end()) : std::string("-");
    };
    return std::string(config.autoDetect ? "auto " : "") + text(config.autoConfigUrl) + " " + text(config.proxy) + " "
        + text(config.bypass);
}

TEST(SystemProxySettings, FromTheEnvironment)
{
    const struct {
        Environment environment;
        const char* expected;
    } cases[] = {
        {{}, "- - -"},
        {{"http://gate:3128/", "http://gate:3128", std::nullopt}, "- gate:3128 -"},
        {{"http://user:secret@gate:3128", std::nullopt, std::nullopt}, "- http=gate:3128 -"},
        {{"gate:1", "https://other:2", " localhost, 10.0.0.5 ,,<local>"}, "- http=gate:1;https=other:2 localhost;10.0.0.5;<local>"},
        {{"socks5://s:1080", "socks5://s:1080", std::nullopt}, "- socks=s:1080 -"},
        {{"  ", std::nullopt, std::nullopt}, "- - -"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment http("http_proxy", c.environment.http);
        ScopedEnvironment https("https_proxy", c.environment.https);
        ScopedEnvironment noProxy("no_proxy", c.environment.noProxy);
        ScopedEnvironment upperHttp("HTTP_PROXY", std::nullopt);
        ScopedEnvironment upperHttps("HTTPS_PROXY", std::nullopt);
        ScopedEnvironment upperNo("NO_PROXY", std::nullopt);
        const auto config = Platform::ReadSystemProxySettings("");
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(Describe(*config), c.expected);
    }
}

TEST(SystemProxySettings, UpperCaseNamesAndTheFile)
{
    korvex::test::TempDir folder("korvex-system-proxy");
    ScopedEnvironment http("http_proxy", std::nullopt);
    ScopedEnvironment https("https_proxy", std::nullopt);
    ScopedEnvironment noProxy("no_proxy", std::nullopt);
    ScopedEnvironment upperHttp("HTTP_PROXY", "http://upper:1");
    ScopedEnvironment upperHttps("HTTPS_PROXY", std::nullopt);
    ScopedEnvironment upperNo("NO_PROXY", "a.test");
    EXPECT_EQ(Describe(*Platform::ReadSystemProxySettings((folder / "missing.ini").string())), "- http=upper:1 a.test");

    korvex::test::WriteFile(folder / "proxy.ini",
        "; comment\n# comment\nautodetect=1\nautoconfig_url = http://config.test/p.pac \nproxy=http=a:1;socks=c:3\n"
        "bypass=\nunknown=1\nno equals sign\n");
    EXPECT_EQ(Describe(*Platform::ReadSystemProxySettings((folder / "proxy.ini").string())),
        "auto http://config.test/p.pac http=a:1;socks=c:3 -");
}

} // namespace
