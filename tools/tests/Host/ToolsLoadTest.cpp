// KorvexTools.apx loads into the host application only, names itself, registers
// its twelve menus in table order and its deferred-queue command, starts its web
// API whichever add-on the host initialises first, and answers as the binding
// says before the host table.
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Api/KorvexModuleIds.h"
#include "Platform/DllSearchDirectory.h"
#include "support/EntryPointChecks.h"
#include "support/HostFixture.h"
#include "support/ListeningSockets.h"

using namespace korvex::test;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr const char* kTools = "KorvexTools";
constexpr const char* kFakeBase = "KorvexFakeBase";

// One registered menu as the tests compare it. The defaulted equality lets whole vectors be
// compared, which checks order and number along with the values.
struct MenuEntry {
    Int16 menu;
    Int16 prompt;
    Int32 position;
    bool operator==(const MenuEntry& other) const = default;
};

// Found by GoogleTest through the argument's namespace, so a mismatch prints readable entries
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const MenuEntry& entry)
{
    return out << "{" << entry.menu << ", " << entry.prompt << ", " << entry.position << "}";
}

// The ports of the web API's range on which this process listens (its own
// listening sockets in the kernel's TCP tables), so that servers of other test
// processes, which may take a port this one has just freed, do not count.
std::set<int> OwnListeningPorts()
{
    std::set<int> ports;
    for (int port : ListeningPorts(getpid()))
        if (port >= 24000 && port < 24100)
            ports.insert(port);
    return ports;
}

// The first line of the answer to a GET of the path.
std::string StatusLine(int port, const std::string& path)
{
    // Returns an empty string when connecting or sending fails, which the caller sees as a missing
    // "HTTP/1.1 " prefix.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char chunk[512];
            ssize_t got = 0;
            // recv may deliver the line in pieces, so reading goes on until a line end has
            // arrived, the peer closes or an error occurs.
            while (answer.find("\r\n") == std::string::npos && (got = recv(fd, chunk, sizeof chunk, 0)) > 0)
                answer.append(chunk, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    // Cuts "HTTP/1.1 200 OK\r\n..." down to "HTTP/1.1 200 OK". Without a line end, find gives npos
    // and substr keeps the whole text.
    return answer.substr(0, answer.find("\r\n"));
}

// Reads the host's records of menus and command services, keeping only what belongs to the tools
// add-on, since the fake base add-on may be loaded beside it.
class ToolsLoad : public HostFixture {
protected:
    std::vector<MenuEntry> Menus()
    {
        std::vector<MenuEntry> menus;
        for (const HostRuntime::Menu& menu : Host().Menus().Menus())
            if (menu.addon == kTools)
                menus.push_back({menu.menuResId, menu.promptResId, menu.position});
        return menus;
    }
    // Null when the command was not registered. The pointer leads into the host's own list, so use
    // it before the host is shut down or reset.
    const HostRuntime::Service* DeferredQueue()
    {
        for (const HostRuntime::Service& service : Host().Commands().Services())
            if (service.owner == KorvexIds::Tools && service.command == FourCharCode("KXdq"))
                return &service;
        return nullptr;
    }
};

TEST_F(ToolsLoad, ItNamesItselfRegistersItsMenusAndItsQueueCommand)
{
    // Each add-on is initialised first once, to show that the registrations do not depend on the
    // order.
    for (const char* first : {kFakeBase, kTools}) {
        HostRuntime::HostOptions options;
        options.initializeFirst = {first};
        StartHost({kFakeBase, kTools}, options);
        const HostRuntime::LoadedAddon& tools = *Host().Find(kTools);
        EXPECT_EQ(tools.Id(), KorvexIds::Tools);
        EXPECT_EQ(tools.Phase(), HostRuntime::AddonPhase::Running) << first;
        // The name must end in a space and a two-part version, as in "Name 3.12". The description
        // must be filled in, with no brace of a placeholder left.
        EXPECT_THAT(tools.DisplayName().ToUtf8(), testing::MatchesRegex(".+ [0-9]+\\.[0-9]+"));
        EXPECT_THAT(tools.Description().ToUtf8(), Not(HasSubstr("{")));
        EXPECT_FALSE(tools.Description().IsEmpty());
        std::vector<MenuEntry> expected;
        // Each prompt resource is the menu's number plus 100, so 32527 goes with 32627. The sums
        // must stay within Int16, whose maximum is 32767. These eleven have position 0; the
        // twelfth, added after the loop, has position 12.
        for (Int16 menu : {32500, 32501, 32502, 32503, 32504, 32505, 32507, 32510, 32512, 32514, 32527})
            expected.push_back({menu, Int16(menu + 100), 0});
        expected.push_back({32590, 32690, 12});
        EXPECT_EQ(Menus(), expected) << first;
        const HostRuntime::Service* queue = DeferredQueue();
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue->version, 1);
        EXPECT_NE(queue->handler, nullptr);
        // The next pass needs a new host, because the initialisation order is an option given at
        // the start.
        Host().Shutdown();
        m_host.reset();
    }
}

TEST_F(ToolsLoad, ItAnnouncesItselfToABaseAddOnThatRunsAlready)
{
    StartHost({kFakeBase, kTools});
    // Exactly one such line is expected, with its four entry names in this order.
    EXPECT_THAT(DebugLines("FakeBase KXC0 entries"),
        testing::ElementsAre("FakeBase KXC0 entries server_url addon_brand addon_name addon_id"));
    Host().Shutdown();
    m_host.reset();

    HostRuntime::HostOptions options;
    // Now the tools add-on comes up before the base. The shorter prefix in the check below matches
    // any KXC0 line, so it shows that no announcement arrived at all, while the add-on must still
    // reach the running phase.
    options.initializeFirst = {kTools};
    StartHost({kFakeBase, kTools}, options);
    EXPECT_EQ(DebugLines("FakeBase KXC0"), std::vector<std::string>()) << "not yet there: the start goes on";
    EXPECT_EQ(Host().Find(kTools)->Phase(), HostRuntime::AddonPhase::Running);
}

TEST_F(ToolsLoad, TheWebApiAnswersOnTheLoopbackUntilUnload)
{
    StartHost({kFakeBase, kTools});
    // The server binds on a thread of its own: give it a moment.
    std::set<int> opened;
    // At most 100 tries 50 ms apart, so about five seconds, ending as soon as a port appears.
    for (int attempt = 0; attempt < 100 && opened.empty(); ++attempt) {
        opened = OwnListeningPorts();
        if (opened.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Fatal on purpose: with an empty set, the dereference below would be undefined.
    ASSERT_EQ(opened.size(), 1u);
    const int port = *opened.begin();
    // Any status will do, since the point is only that an HTTP server answers there.
    EXPECT_THAT(StatusLine(port, "/"), testing::StartsWith("HTTP/1.1 "));
    Host().Shutdown();
    EXPECT_FALSE(OwnListeningPorts().count(port)) << "unloading frees the port";
}

TEST_F(ToolsLoad, LoadingLeavesTheDllSearchDirectoryAsItWas)
{
    // A recognisable value set beforehand shows whether loading changed the setting or failed to
    // put it back.
    Platform::DllSearchDirectory::Set(L"/host/libraries");
    StartHost({kTools});
    EXPECT_EQ(Platform::DllSearchDirectory::Get(), L"/host/libraries");
    // The setting is shared by the whole process, so it is emptied again for later tests. The
    // check above is an EXPECT, so this line runs even after a mismatch.
    Platform::DllSearchDirectory::Set(L"");
}

TEST_F(ToolsLoad, InitializeSetsTheMenuTextsInTheUsersLanguage)
{
    StartHost({kTools});
    int menus = 0;
    for (const HostRuntime::Menu& menu : Host().Menus().Menus()) {
        if (menu.addon != kTools)
            continue;
        ++menus;
        ASSERT_FALSE(menu.items.empty()) << menu.menuResId;
        // A "^" in the item marks the text that came from the resource, so finding one means it
        // was not replaced.
        EXPECT_THAT(menu.items[0].ToUtf8(), Not(HasSubstr("^"))) << "the resource's text was replaced: " << menu.menuResId;
        EXPECT_FALSE(menu.items[0].IsEmpty()) << menu.menuResId;
    }
    // Guards against an empty pass: if no menu had been registered, the loop would have checked
    // nothing.
    EXPECT_EQ(menus, 12);
}

TEST_F(ToolsLoad, OtherServerKindsDeclineIt)
{
    // The same refusal text is expected for both server kinds; its "type 0" is the add-on's
    // answer.
    for (const std::string& answer : LoadAnswersForServerKinds(AddonFile(kTools), {0, 2}))
        EXPECT_THAT(answer, HasSubstr("declined to load (add-on type 0)"));
}

TEST_F(ToolsLoad, AFailedQueueHandlerInstallationIsItsAnswerAndTheStartGoesOn)
{
    HostRuntime::HostOptions options;
    options.refusedInstallations = {FourCharCode("KXdq")};
    // The host is built by hand here because the test needs what Initialize returns, one result
    // for each add-on. Only one is loaded, so there is exactly one.
    m_host = std::make_unique<HostRuntime::AddonHost>(std::move(options));
    ASSERT_EQ(Host().Load(AddonFile(kTools)), "");
    const auto results = Host().Initialize();
    ASSERT_EQ(results.size(), 1u);
    // The refused installation comes back as the add-on's result, yet the phase below must still
    // be running.
    EXPECT_EQ(results[0].second, APIERR_REFUSEDPAR);
    EXPECT_EQ(Host().Find(kTools)->Phase(), HostRuntime::AddonPhase::Running);
}

TEST_F(ToolsLoad, BeforeTheHostTableTheEntryPointsAnswerAsTheBindingSays)
{
    ExpectEntryPointsIdleBeforeTheHostTable(AddonFile(kTools));
    void* library = dlopen(AddonFile(kTools).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "GetExportedFuncAddrs"), nullptr);
    // dlsym on a handle also searches the libraries it depends on, so the name must be absent from
    // those too.
    EXPECT_EQ(dlsym(library, "CheckEnvironment"), nullptr) << "only the binding's names are exported";
    dlclose(library);
}

TEST_F(ToolsLoad, ItExportsItsCopiesOfTheModuleHandleAndCrashGuardQueries)
{
    void* library = dlopen(AddonFile(kTools).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // The names as exported: CUtils::GetKXModuleHandle(void*), CUtils::SupportCrashHandling().
    auto moduleHandle = reinterpret_cast<void (*)(void*)>(dlsym(library, "_ZN6CUtils17GetKXModuleHandleEPv"));
    // The mangled names carry the parameter types but not the return types, so these casts must be
    // kept in step with the declarations by hand.
    auto supportCrashHandling = reinterpret_cast<bool (*)()>(dlsym(library, "_ZN6CUtils20SupportCrashHandlingEv"));
    ASSERT_NE(moduleHandle, nullptr);
    ASSERT_NE(supportCrashHandling, nullptr);
    void* base = nullptr;
    // The parameter is a plain void* but is used as the address of a pointer to fill, hence &base.
    moduleHandle(&base);
    Dl_info info{};
    // dladdr gives the load address of the object holding a symbol. GetExportedFuncAddrs is the
    // add-on's entry point, so dli_fbase is the address the query must return.
    ASSERT_NE(dladdr(dlsym(library, "GetExportedFuncAddrs"), &info), 0);
    EXPECT_EQ(base, info.dli_fbase) << "the add-on's own load address, not the library's";
    EXPECT_TRUE(supportCrashHandling());
    dlclose(library);
}

} // namespace
