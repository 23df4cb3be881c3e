// The proxy resolver: list syntax, normalisation, system settings, the keys of the
// configuration, the mock providers, bypass rules, the per-host cache, the search
// for the auto-config script and resolutions racing re-initialisation.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "Network/MockProxy.h"
#include "Network/Proxy.h"
#include "Network/ProxyUtils.h"
#include "Platform/LocalAddresses.h"
#include "Diagnostics/exceptions.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"
#include "Library/utils.h"

using korvex::test::ScopedConfigFile;

namespace {

// Joins the entries in list order with " | ", so a test can compare a whole list with one string.
// An entry without an address is written as DIRECT, which keeps a list with one direct entry
// ("DIRECT") apart from an empty list (""). The marks follow the address: c:3 with the socks flag
// gives "c:3 socks".
std::string Describe(const std::vector<ProxySetting>& list)
{
    std::string text;
    for (const ProxySetting& setting : list) {
        if (!text.empty())
            text += " | ";
        text += setting.address.empty() ? "DIRECT" : setting.address;
        if (!setting.protocol.empty())
            text += " (" + setting.protocol + ")";
        if (setting.socks)
            text += " socks";
    }
    return text;
}

Network::NetAddress IPv4(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    const unsigned char bytes[] = {a, b, c, d};
    return Network::NetAddress(bytes, Network::NetAddress::EIPv4, 0);
}

// A platform whose every answer the test sets, and which records what was asked.
struct FakePlatform {
    // An empty optional means that there are no system settings at all; the default is settings
    // that exist but are blank.
    std::optional<Platform::SystemProxyConfig> system = Platform::SystemProxyConfig();
    std::string dhcpAnswer;
    // Two labels can be stripped from this name, so a search by DNS tries wpad.sales.corp.example
    // first and then wpad.corp.example.
    std::string dnsName = "ws1.sales.corp.example";
    std::map<std::string, std::pair<int, std::wstring>> pages; // a missing URL throws
    std::map<std::string, Network::NetAddress> names;
    std::vector<std::string> fetched;
    int dhcpQueries = 0;

    // The callbacks capture this object by pointer, so it must outlive every Proxy made from it.
    // In return, a test may change the fields after Make and the next call sees the new values.
    ProxyPlatform Make()
    {
        ProxyPlatform platform;
        platform.systemSettings = [this] {
            return system ? std::make_unique<Platform::SystemProxyConfig>(*system) : nullptr;
        };
        // Option 252 is the one customarily used to announce the address of an auto-config script.
        // The counter shows how many searches reached DHCP.
        platform.dhcpOption = [this](int option) {
            EXPECT_EQ(option, 252);
            ++dhcpQueries;
            return dhcpAnswer;
        };
        platform.computerDnsName = [this] { return dnsName; };
        // The URL is recorded before the page is looked up, so failed attempts count as well.
        // There are two kinds of failure: a missing page throws like a refused connection, while a
        // page stored with a status such as 404 is a normal answer.
        platform.fetch = [this](const std::string& url, int timeoutMs, std::wstring& body) {
            EXPECT_EQ(timeoutMs, 5000);
            fetched.push_back(url);
            const auto page = pages.find(url);
            if (page == pages.end())
                throw KXIOException("connection refused");
            body = page->second.second;
            return page->second.first;
        };
        // An unknown name gives an empty list and does not throw.
        platform.pac.lookup = [this](const std::string& name) {
            const auto found = names.find(name);
            return found == names.end() ? std::vector<Network::NetAddress>() : std::vector<Network::NetAddress>{found->second};
        };
        platform.pac.localAddresses = [] { return std::vector<Network::NetAddress>(); };
        // The clock stands still, so a script's answer cannot depend on the time of the run.
        platform.pac.now = [] { return std::chrono::system_clock::from_time_t(1747389600); };
        return platform;
    }
};

// Local addresses for the "<local>" bypass entry.
class ScopedLocalAddresses {
public:
    // The source is shared by the whole process, and setting a new one hands back the old one. The
    // lambda keeps its own copy of the list, so it stays valid after the constructor returns.
    explicit ScopedLocalAddresses(std::vector<Platform::InterfaceAddress> addresses)
    {
        m_previous = Platform::SetInterfaceAddressSource([addresses] { return addresses; });
    }
    // Restores the source found at construction. Nested objects must therefore end in reverse
    // order of creation, or an older source would come back.
    ~ScopedLocalAddresses() { Platform::SetInterfaceAddressSource(m_previous); }

private:
    Platform::InterfaceAddressSource m_previous;
};

Platform::InterfaceAddress Local(unsigned char a, unsigned char b, unsigned char c, unsigned char d, int prefix)
{
    Platform::InterfaceAddress address;
    address.bytes = {a, b, c, d};
    address.prefixLength = prefix;
    return address;
}

TEST(ProxyUtils, ReadsProxyLists)
{
    const struct {
        const wchar_t* text;
        const char* entries;
    } cases[] = {
        {L"PROXY Gate:8080; DIRECT", "gate:8080 | DIRECT"},
        {L"proxy=gate:3128", "gate:3128"},
        {L"https://gate:8443", "gate:8443 (https)"},
        {L"PROXY a:1; SOCKS b:2; DIRECT", "a:1 | b:2 socks | DIRECT"},
        {L"socks5 gate:1080", "5 gate:1080 socks"},
        {L"\tPROXY = p:1 \r\n;;DIRECTLY somewhere", "p:1 | DIRECT"},
        {L"http://a:1;b:2", "a:1 (http) | b:2"},
        {L";;", ""},
        {L"", ""},
    };
    for (const auto& c : cases) {
        // A new vector per case keeps the entries of an earlier case out of the comparison.
        std::vector<ProxySetting> out;
        ProxyUtils::ReadProxyConfig(c.text, out);
        EXPECT_EQ(Describe(out), c.entries) << CUtils::WstringToStringUTF8(c.text);
    }
}

TEST(ProxyUtils, NormalisesHostAndUrl)
{
    const struct {
        const char* host;
        const char* url;
        const char* hostAfter;
        const char* urlAfter;
        const char* scheme;
    } cases[] = {
        {"https://Gate.lan:8443", "https://Gate.lan:8443/a?b=1", "Gate.lan", "https://Gate.lan:8443/a", "https"},
        {"", "http://h/x?y", "h", "http://h/x", "http"},
        {"gate.lan:8080", "gate.lan:8080/x", "gate.lan", "gate.lan:8080/x", ""},
        {"h.test", "", "h.test", "h.test", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        std::string host = c.host;
        std::string url = c.url;
        EXPECT_EQ(ProxyUtils::RevaluateHostAndURLForProxyAndGetProtocol(host, url), c.scheme) << c.host << " " << c.url;
        EXPECT_EQ(host, c.hostAfter);
        EXPECT_EQ(url, c.urlAfter);
    }
}

// Entries bound to a scheme are returned only for that scheme, while the SOCKS entry serves every
// request: "https" gets b:2 and c:3, and an empty scheme gets c:3 alone.
TEST(ProxyUtils, ReadsSystemSettings)
{
    Platform::SystemProxyConfig config;
    config.proxy = L"http=a:1;https=b:2;socks=c:3";
    config.bypass = L"10.0.0.1;;<local>";
    config.autoConfigUrl = L"http://config.test/p.pac";
    const struct {
        const char* scheme;
        const char* entries;
    } cases[] = {{"https", "b:2 (https) | c:3 socks"}, {"", "c:3 socks"}, {"http", "a:1 (http) | c:3 socks"}};
    for (const auto& c : cases) {
        Proxy::TProxyMode mode = Proxy::ESystem;
        // The old value must disappear: bypass text in the settings replaces the list. The gap in
        // ";;" survives as an empty string.
        std::vector<std::string> bypass = {"old"};
        std::vector<std::string> urls;
        EXPECT_EQ(Describe(ProxyUtils::GetFromSystemProxy(config, c.scheme, mode, bypass, urls)), c.entries);
        EXPECT_EQ(mode, Proxy::ESystem);
        EXPECT_EQ(bypass, (std::vector<std::string>{"10.0.0.1", "", "<local>"}));
        EXPECT_EQ(urls, std::vector<std::string>{"http://config.test/p.pac"});
    }
    // With nothing but the detect flag the mode moves to EAutodetect. The blank bypass text leaves
    // the caller's list as it was, and the blank script address adds no URL.
    Platform::SystemProxyConfig detect;
    detect.autoDetect = true;
    Proxy::TProxyMode mode = Proxy::ESystem;
    std::vector<std::string> bypass = {"kept"};
    std::vector<std::string> urls;
    EXPECT_EQ(Describe(ProxyUtils::GetFromSystemProxy(detect, "http", mode, bypass, urls)), "");
    EXPECT_EQ(mode, Proxy::EAutodetect);
    EXPECT_EQ(bypass, std::vector<std::string>{"kept"});
    EXPECT_TRUE(urls.empty());
}

// The first label gives way to "wpad", and then further labels are dropped from the left. In these
// cases two remaining labels suffice under "example", but three are needed under a two-letter
// ending: corp.co.uk is tried and co.uk is not, and example.us gives no candidate.
TEST(ProxyUtils, WpadNames)
{
    const struct {
        const char* name;
        std::vector<std::string> urls;
    } cases[] = {
        {"ws1.sales.corp.example", {"http://wpad.sales.corp.example/.wpad.dat", "http://wpad.corp.example/.wpad.dat"}},
        {"ws1.corp.co.uk", {"http://wpad.corp.co.uk/.wpad.dat"}},
        {"ws1.corp.example", {"http://wpad.corp.example/.wpad.dat"}},
        {"ws1.example.us", {}},
        {"ws1", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProxyUtils::GetWpadCandidates(c.name), c.urls) << c.name;
}

// Each case starts in ECustom, so EDirect afterwards means that a bypass entry matched the
// address. The last row shows that host names in the list do not match a bare address.
TEST(ProxyUtils, DirectProxyBypassRules)
{
    ScopedLocalAddresses local({Local(192, 168, 1, 10, 24)});
    const struct {
        std::vector<std::string> bypass;
        Network::NetAddress address;
        Proxy::TProxyMode mode;
    } cases[] = {
        {{"10.0.0.5"}, IPv4(10, 0, 0, 5), Proxy::EDirect},
        {{"10.0.0.6"}, IPv4(10, 0, 0, 5), Proxy::ECustom},
        {{"<local>"}, IPv4(192, 168, 1, 77), Proxy::EDirect},
        {{"<local>"}, IPv4(192, 168, 2, 77), Proxy::ECustom},
        {{"*.corp", "host.corp"}, IPv4(10, 0, 0, 5), Proxy::ECustom},
    };
    for (const auto& c : cases) {
        Proxy::TProxyMode mode = Proxy::ECustom;
        // The call takes a copy, so the table itself stays as written.
        std::vector<std::string> bypass = c.bypass;
        ProxyUtils::GetDirectProxy(c.address, "", mode, bypass);
        EXPECT_EQ(mode, c.mode) << c.address.ToString();
    }
}

// The keys "proxy" and "proxyBypass" and what a resolution then answers.
TEST(Proxy, ConfigurationKeys)
{
    const struct {
        const char* settings;
        const char* host;
        const char* entries;
    } cases[] = {
        {"proxy=Auto", "h.test", "auto"},
        {"proxy=  direct  ", "h.test", "DIRECT"},
        {"proxy=none", "h.test", "DIRECT"},
        {"proxy=system", "h.test", "sys:1"},
        {"proxy=", "h.test", "sys:1"},
        {"", "h.test", "sys:1"},
        {"proxy=auto", "h.test", "pac:1"},
        {"proxy=autodetect", "h.test", "pac:1"},
        {"proxy=http://a:1;b:2", "h.test", "b:2"},
        {"proxy=gate:1\r\nproxyBypass=10.0.0.5; <local> ;", "bypassed.test", "DIRECT"},
        {"proxy=gate:1\r\nproxyBypass=10.0.0.5; <local> ;", "lan.test", "DIRECT"},
        {"proxy=gate:1\r\nproxyBypass=10.0.0.5; <local> ;", "h.test", "gate:1"},
    };
    ScopedLocalAddresses local({Local(192, 168, 1, 10, 24)});
    for (const auto& c : cases) {
        ScopedConfigFile config(c.settings);
        FakePlatform fake;
        fake.system->proxy = L"sys:1";
        fake.pages["http://wpad.sales.corp.example/.wpad.dat"] = {200, L"function FindProxyForURL(u, h) { return 'PROXY pac:1'; }"};
        fake.names["bypassed.test"] = IPv4(10, 0, 0, 5);
        fake.names["lan.test"] = IPv4(192, 168, 1, 50);
        // This address lies outside both bypass entries, so the host still goes through gate:1.
        fake.names["h.test"] = IPv4(172, 16, 0, 1);
        Proxy proxy(fake.Make());
        proxy.InitDefaultProxy();
        // The proxy is passed as its own provider, so its settings, search and lookup are used and
        // not those of a mock.
        EXPECT_EQ(Describe(proxy.GetProxyForHost(c.host, std::string(c.host) + "/x", proxy)), c.entries) << c.settings;
    }
}

// Resolutions against a Proxy that asks m_fake. Configure must come before Resolve, because
// m_proxy is null until then. m_fake is declared first and so destroyed last, as the callbacks
// held by m_proxy point into it.
class ProxyResolution : public testing::Test {
protected:
    // May be called repeatedly in one test. Each call builds a new Proxy with an empty cache, but
    // the answers and records in m_fake carry over.
    void Configure(const std::string& settings)
    {
        // Plain assignment would create the new file first and end the old one after it, and the
        // new registration would be lost.
        m_config.reset(); // its end registers the store without a file
        m_config = std::make_unique<ScopedConfigFile>(settings);
        m_proxy = std::make_unique<Proxy>(m_fake.Make());
        m_proxy->InitDefaultProxy();
    }
    std::string Resolve(const std::string& host, const std::string& url, const MProxyConfigProfider& provider)
    {
        return Describe(m_proxy->GetProxyForHost(host, url, provider));
    }

    FakePlatform m_fake;
    std::unique_ptr<ScopedConfigFile> m_config;
    std::unique_ptr<Proxy> m_proxy;
};

// Every resolution uses a host of its own, because a host asked for twice would get its cached
// list. The system entries come first and the script's answer follows them.
TEST_F(ProxyResolution, MockProvidersInSystemMode)
{
    Configure("proxy=system");
    EXPECT_EQ(Resolve("http://a.test", "http://a.test/x", MockProxySimplePac()),
        "127.0.0.1:8888 (http) | simple.proxy.test:8080 | DIRECT");
    EXPECT_EQ(Resolve("https://b.test", "https://b.test/x", MockProxySimplePac()),
        "127.0.0.1:8888 (https) | simple.proxy.test:8080 | DIRECT");
    // The HTTP client's requests carry no scheme: the per-scheme entries do not serve them.
    EXPECT_EQ(Resolve("c.test:443", "c.test:443/x", MockProxySimplePac()), "simple.proxy.test:8080 | DIRECT");
    // Without a script the system entries alone remain.
    EXPECT_EQ(Resolve("http://d.test", "http://d.test/x", MockProxyNoPac()), "127.0.0.1:8888 (http)");
    // The only entry is bound to http, so none is left for a host without a scheme, and DIRECT is
    // returned in place of an empty list.
    EXPECT_EQ(Resolve("e.test", "e.test/x", MockProxyNoPac()), "DIRECT");
}

TEST_F(ProxyResolution, MockScriptsInAutodetectMode)
{
    Configure("proxy=auto");
    // Names may be added after Configure, since the fake's lookup reads the map at each call.
    // far.test is left out on purpose below and has no address.
    m_fake.names["lab.test"] = IPv4(10, 20, 30, 5);
    m_fake.names["near.test"] = IPv4(192, 168, 1, 7);
    EXPECT_EQ(Resolve("a.intranet.test", "a.intranet.test/x", MockProxyPacFile()), "DIRECT");
    EXPECT_EQ(Resolve("lab.test", "lab.test/x", MockProxyPacFile()), "net.proxy.test:8080");
    EXPECT_EQ(Resolve("far.test", "far.test/x", MockProxyPacFile()), "other.proxy.test:8080 | DIRECT");
    EXPECT_EQ(Resolve("near.test", "near.test/x", MockProxyPacFileInNet()), "net.proxy.test:8080");
    // The mock answers its script; the resolver's own search never ran.
    EXPECT_EQ(m_fake.dhcpQueries, 0);
    EXPECT_TRUE(m_fake.fetched.empty());
}

// The first script compiles but fails when it runs, because x is not defined; the second is not a
// valid script. Neither error reaches the caller.
TEST_F(ProxyResolution, ScriptErrorsGoDirect)
{
    Configure("proxy=auto");
    EXPECT_EQ(Resolve("a.test", "a.test/x", MockProxy(L"function FindProxyForURL(u, h) { return x; }")), "DIRECT");
    EXPECT_EQ(Resolve("b.test", "b.test/x", MockProxy(L"no function here")), "DIRECT");
}

TEST_F(ProxyResolution, BypassUsesTheProvidersLookup)
{
    // The mocks resolve every name to 192.168.1.200.
    Configure("proxy=gate:1\r\nproxyBypass=192.168.1.200");
    EXPECT_EQ(Resolve("a.test", "a.test/x", MockProxyNoPac()), "DIRECT");
    // The second Configure is also what lets a.test be resolved again, as the new Proxy has no
    // cached answer for it.
    Configure("proxy=gate:1\r\nproxyBypass=192.168.1.201");
    EXPECT_EQ(Resolve("a.test", "a.test/x", MockProxyNoPac()), "gate:1");
    ScopedLocalAddresses local({Local(192, 168, 1, 10, 24)});
    Configure("proxy=gate:1\r\nproxyBypass=<local>");
    EXPECT_EQ(Resolve("a.test", "a.test/x", MockProxyNoPac()), "DIRECT");
}

TEST_F(ProxyResolution, CachePerHostUntilReinitialised)
{
    Configure("proxy=http://a:1;https://b:2;c:3");
    EXPECT_EQ(Resolve("http://h.test", "http://h.test/x", *m_proxy), "a:1 (http) | c:3");
    // The cache is keyed by the host alone: another scheme gets the first list.
    EXPECT_EQ(Resolve("https://h.test:443", "https://h.test/y", *m_proxy), "a:1 (http) | c:3");
    EXPECT_EQ(Resolve("https://k.test", "https://k.test/y", *m_proxy), "b:2 (https) | c:3");
    // Setters leave cached hosts as they were resolved.
    m_proxy->SetProxy(ProxySetting{"only:9", "", false});
    EXPECT_EQ(Describe(m_proxy->GetProxySetting()), "only:9");
    EXPECT_EQ(Resolve("h.test", "h.test/x", *m_proxy), "a:1 (http) | c:3");
    EXPECT_EQ(Resolve("new.test", "new.test/x", *m_proxy), "only:9");
    m_proxy->SetProxyMode(Proxy::EDirect);
    // Direct mode leaves no proxy setting behind, yet new.test still answers from the cache.
    EXPECT_TRUE(m_proxy->GetProxySetting().empty());
    EXPECT_EQ(Resolve("new.test", "new.test/x", *m_proxy), "only:9");
    EXPECT_EQ(Resolve("other.test", "other.test/x", *m_proxy), "DIRECT");
    // A mode alone names no proxy, and ECustom is refused with an exception.
    EXPECT_THROW(m_proxy->SetProxyMode(Proxy::ECustom), KXException);
    // Re-initialisation reads the configuration again and forgets the cache.
    m_proxy->InitDefaultProxy();
    EXPECT_EQ(Resolve("new.test", "new.test/x", *m_proxy), "c:3");
    // Without host and URL the list is empty; it does not even hold DIRECT.
    EXPECT_EQ(Describe(m_proxy->GetProxyForHost("", "", *m_proxy)), "");
}

// The address from DHCP is tried first, then the DNS names from the longest domain to the
// shortest. A 404 and a refused connection both move the search on, so the third URL supplies the
// script.
TEST_F(ProxyResolution, ScriptSearchOrder)
{
    m_fake.system.reset(); // no system settings: auto-discovery
    m_fake.dhcpAnswer = "http://dhcp.test/p.pac";
    m_fake.pages["http://dhcp.test/p.pac"] = {404, L""};
    m_fake.pages["http://wpad.corp.example/.wpad.dat"] = {200, L"function FindProxyForURL(u, h) { return 'PROXY wpad:1'; }"};
    Configure("proxy=system");
    EXPECT_EQ(Resolve("a.test", "a.test/x", *m_proxy), "wpad:1");
    EXPECT_EQ(m_fake.fetched, (std::vector<std::string>{"http://dhcp.test/p.pac", "http://wpad.sales.corp.example/.wpad.dat",
                                  "http://wpad.corp.example/.wpad.dat"}));
    // Found once, used for every further host until the next initialisation.
    EXPECT_EQ(Resolve("b.test", "b.test/x", *m_proxy), "wpad:1");
    EXPECT_EQ(m_fake.fetched.size(), 3u);
    EXPECT_EQ(m_fake.dhcpQueries, 1);
    // Re-initialisation drops the script that was found as well as the cached hosts, so DHCP is
    // asked a second time.
    m_proxy->InitDefaultProxy();
    EXPECT_EQ(Resolve("b.test", "b.test/x", *m_proxy), "wpad:1");
    EXPECT_EQ(m_fake.dhcpQueries, 2);
}

// Status 200 with an empty body counts as a find, unlike a 404. The search stops there without a
// usable script, and the working page under the next name is never fetched.
TEST_F(ProxyResolution, EmptyBodyEndsTheSearch)
{
    m_fake.pages["http://wpad.sales.corp.example/.wpad.dat"] = {200, L""};
    m_fake.pages["http://wpad.corp.example/.wpad.dat"] = {200, L"function FindProxyForURL(u, h) { return 'PROXY wpad:1'; }"};
    Configure("proxy=auto");
    EXPECT_EQ(Resolve("a.test", "a.test/x", *m_proxy), "DIRECT");
    EXPECT_EQ(m_fake.fetched, std::vector<std::string>{"http://wpad.sales.corp.example/.wpad.dat"});
}

TEST_F(ProxyResolution, ScriptFilesOnlyFromTheUsersSettings)
{
    korvex::test::TempDir folder("korvex-pac");
    korvex::test::WriteFile(folder / "user.pac", "function FindProxyForURL(u, h) { return 'PROXY user:1'; }");
    korvex::test::WriteFile(folder / "dhcp.pac", "function FindProxyForURL(u, h) { return 'PROXY dhcp:1'; }");
    korvex::test::WriteFile(folder / "empty.pac", "");
    // A file named by DHCP is never read.
    m_fake.system->autoDetect = true;
    m_fake.dhcpAnswer = "file://" + (folder / "dhcp.pac").string();
    // A name without a domain yields no DNS candidates. DHCP is then the only source, and DIRECT
    // proves that its file was passed over.
    m_fake.dnsName = "ws1";
    Configure("proxy=system");
    EXPECT_EQ(Resolve("a.test", "a.test/x", *m_proxy), "DIRECT");
    // The user's own settings may name files; missing and empty ones are skipped.
    m_fake.system->autoDetect = false;
    m_fake.system->autoConfigUrl = L"file://" + CUtils::StringUTF8ToWstring((folder / "missing.pac").string());
    Configure("proxy=system");
    EXPECT_EQ(Resolve("a.test", "a.test/x", *m_proxy), "DIRECT");
    m_fake.system->autoConfigUrl = L"file://" + CUtils::StringUTF8ToWstring((folder / "empty.pac").string());
    // The changed setting takes effect only through a new Proxy, which also has no cached answer
    // for a.test.
    Configure("proxy=system");
    EXPECT_EQ(Resolve("a.test", "a.test/x", *m_proxy), "DIRECT");
    m_fake.system->autoConfigUrl = L"file://" + CUtils::StringUTF8ToWstring((folder / "user.pac").string());
    Configure("proxy=system");
    EXPECT_EQ(Resolve("a.test", "a.test/x", *m_proxy), "user:1");
}

// Resolutions, re-initialisation and the setters from several threads at once.
// (ThreadSanitizer builds show that they do not race.)
TEST(ProxyThreads, ResolutionRacesReinitialisation)
{
    ScopedConfigFile config("proxy=auto");
    FakePlatform fake;
    fake.pages["http://wpad.sales.corp.example/.wpad.dat"] = {200, L"function FindProxyForURL(u, h) { return 'PROXY pac:1'; }"};
    Proxy proxy(fake.Make());
    proxy.InitDefaultProxy();
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> resolvers;
    // Four threads make 200 resolutions each. With i % 20 a thread meets its 20 hosts ten times
    // over, which mixes cached answers with new ones.
    for (int t = 0; t < 4; ++t) {
        resolvers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string host = "h" + std::to_string(t) + "-" + std::to_string(i % 20) + ".test";
                const std::vector<ProxySetting> list = proxy.GetProxyForHost(host, host + "/x", proxy);
                // Whatever state the changer has just set, the answer must hold at least one
                // entry.
                if (!list.empty())
                    ++answered;
            }
        });
    }
    std::thread changer([&] {
        // Cycles through the three kinds of change until told to stop: 0 re-initialises, 1 sets a
        // proxy, 2 switches to auto-detection, 3 starts over.
        for (int i = 0; !stop; ++i) {
            if (i % 3 == 0)
                proxy.InitDefaultProxy();
            else if (i % 3 == 1)
                proxy.SetProxy(ProxySetting{"set:1", "", false});
            else
                proxy.SetProxyMode(Proxy::EAutodetect);
            std::this_thread::yield();
        }
    });
    // The resolvers are joined before the flag is set, so changes go on as long as resolutions do.
    // Joining the changer first would wait forever, since only the flag ends its loop.
    for (auto& thread : resolvers)
        thread.join();
    stop = true;
    changer.join();
    // 4 threads times 200 rounds: no resolution came back empty.
    EXPECT_EQ(answered.load(), 800);
}

} // namespace
