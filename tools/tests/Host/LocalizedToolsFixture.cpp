/*
 * Runs the tools add-on from a temporary folder and talks to its web API as the bridge would.
 * SetUp clears localisation left in a loaded library, StartFromFolder fills the folder and starts
 * the host, and OpenWebTool then yields the port and token that PostToWebTool and GetFromWebTool
 * need. Launch details are parsed out of the record file, which is read anew at each call, so they
 * can be polled.
 */
#include "LocalizedToolsFixture.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Api/ErrorCodes.h"
#include "support/HostLoopPump.h"

class MDBAccessListener;

namespace korvex::test {

namespace fs = std::filesystem;

LocalizedToolsFixture::LocalizedToolsFixture()
{
    // mkdtemp replaces the six X in place, hence the writable buffer. On failure the folder stays
    // empty, and SetUp reports it, since a constructor cannot use ASSERT macros.
    std::string pattern = (fs::temp_directory_path() / "korvex-localized-tools-XXXXXX").string();
    m_folder = mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

LocalizedToolsFixture::~LocalizedToolsFixture()
{
    std::error_code ignored;
    // remove_all deletes symbolic links without following them, so the built add-on survives. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_folder, ignored);
}

void LocalizedToolsFixture::SetUp()
{
    ASSERT_FALSE(m_folder.empty());
    ForgetEarlierLocalisation();
}

void LocalizedToolsFixture::ForgetEarlierLocalisation()
{
    // RTLD_NOLOAD only gives a handle to a library that is already loaded. It still counts as a
    // reference, which the dlclose at the end gives back.
    void* loaded = dlopen("libKorvex_Common.so", RTLD_NOW | RTLD_NOLOAD);
    if (loaded == nullptr)
        return;
    // LocalizationManager::ResetForTests(const std::wstring&, MDBAccessListener*)
    using Reset = void (*)(const std::wstring&, MDBAccessListener*);
    // The lookup goes by mangled name, so changing the function's parameters shows up only at run
    // time, as the failure below.
    const auto reset = reinterpret_cast<Reset>(dlsym(loaded,
        "_ZN19LocalizationManager13ResetForTestsERKNSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEEP17MDBAccessListener"));
    if (reset != nullptr)
        reset(m_folder.wstring(), nullptr);
    else
        ADD_FAILURE() << "the add-ons' common library has no localisation reset";
    dlclose(loaded);
}

void LocalizedToolsFixture::StartFromFolder(const std::vector<TestLanguage>& languages,
    const std::vector<TestString>& strings)
{
    const fs::path addon = AddonFile(Tools);
    fs::create_symlink(addon, m_folder / addon.filename());
    fs::create_symlink(addon.parent_path() / "Korvex Tools.exe", m_folder / "Korvex Tools.exe");
    // The database must exist before the add-on is loaded and initialised. A failed ASSERT below
    // leaves only this function, and the calling test runs on.
    CreateLocalizationDb(m_folder / "korvextools_loc.db", languages, strings);
    m_host = std::make_unique<HostRuntime::AddonHost>();
    ASSERT_EQ(Host().Load(AddonFile("KorvexFakeBase")), "");
    ASSERT_EQ(Host().Load(m_folder / addon.filename()), "");
    Host().Initialize();
}

const HostRuntime::Menu& LocalizedToolsFixture::MenuOf(Int16 menuResId)
{
    for (const HostRuntime::Menu& menu : Host().Menus().Menus())
        if (menu.addon == Tools && menu.menuResId == menuResId)
            return menu;
    throw std::runtime_error("no menu " + std::to_string(menuResId));
}

std::string LocalizedToolsFixture::BridgeRecord() const
{
    std::ifstream in(BridgeRecordFile(), std::ios::binary);
    std::stringstream text;
    // If the file does not exist yet, nothing is inserted and the result is an empty string.
    text << in.rdbuf();
    return text.str();
}

std::string LocalizedToolsFixture::LaunchArgument(const std::string& key) const
{
    std::smatch match;
    // The match refers into this string, so it needs a named variable that outlives the search.
    // From "arg port=[24001]" the key "port" yields "24001". The key enters the pattern unescaped
    // and must hold no regex characters.
    const std::string record = BridgeRecord();
    const std::regex pattern("arg " + key + "=\\[([^\\]]*)\\]");
    return std::regex_search(record, match, pattern) ? match[1].str() : std::string();
}

std::string LocalizedToolsFixture::LaunchToken() const
{
    std::smatch match;
    const std::string record = BridgeRecord();
    const std::regex pattern("\\d+ token ([^\n]+)");
    return std::regex_search(record, match, pattern) ? match[1].str() : std::string();
}

LocalizedToolsFixture::WebAccess LocalizedToolsFixture::OpenWebTool()
{
    if (Host().InvokeMenu(Tools, 32500, 1) != NoError || !PumpUntil([this]() { return !LaunchToken().empty(); }))
        return {};
    // The wait ends with the token, so the port must be recorded by then: std::stoi throws on an
    // empty string.
    return {std::stoi(LaunchArgument("port")), LaunchToken()};
}

HttpResponse LocalizedToolsFixture::PostToWebTool(const WebAccess& access, const std::string& route,
    const std::string& body, const std::string& headers, int timeoutMs)
{
    // Each line in `headers` must end with \r\n, because the next header follows directly. The
    // length counts bytes, so the body "cs" gives 2.
    const std::string request = "POST /" + route + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Korvex-Access-Token: " +
                                access.token + "\r\n" + headers + "Connection: close\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    return PumpWhile([&]() { return Exchange(access.port, request, timeoutMs); });
}

HttpResponse LocalizedToolsFixture::GetFromWebTool(const WebAccess& access, const std::string& route, int timeoutMs)
{
    // The route goes into the request line as it is, so its query must already be percent-encoded.
    const std::string request = "GET /" + route + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Korvex-Access-Token: " +
                                access.token + "\r\nConnection: close\r\n\r\n";
    return PumpWhile([&]() { return Exchange(access.port, request, timeoutMs); });
}

} // namespace korvex::test
