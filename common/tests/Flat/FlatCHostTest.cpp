// The C host program drives the library through its exports alone, as a host
// that binds it by function name: over loopback its answers reach the web
// interface's requests, and the library it binds exports exactly the flat names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Addon/AddonBase.h"
#include "Flat/KorvexFlat.h"
#include "support/GoldenJson.h"
#include "support/IfcFixtures.h"
#include "support/LocalizationTestDb.h"
#include "support/LoopbackHttp.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// The host's waits are divided by this: a request it never answers gets 410 after 6 s.
constexpr int WaitDivisor = 50;

// The C host as a child process, spoken to through its standard input and output.
class CHostProcess {
public:
    CHostProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
    {
        // Both vectors are made before the fork: the child of a threaded process
        // must not allocate (another thread may hold the allocator's lock).
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // The given entries replace the inherited ones of the same name.
        std::vector<char*> envp;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view inherited(*entry);
            const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& given) {
                return inherited.substr(0, inherited.find('=') + 1) == given.substr(0, given.find('=') + 1);
            });
            if (!replaced)
                envp.push_back(*entry);
        }
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            close(input[1]);
            close(output[0]);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        m_output = output[0];
    }

    ~CHostProcess()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_input);
        close(m_output);
    }

    void Send(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Lines up to and including the first that starts with the prefix; empty
    // when the time passed or the output ended first.
    std::vector<std::string> ReadUntil(const std::string& prefix, int timeoutMs = 30000)
    {
        std::vector<std::string> lines;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                lines.push_back(m_buffer.substr(0, end));
                m_buffer.erase(0, end + 1);
                if (lines.back().rfind(prefix, 0) == 0)
                    return lines;
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            pollfd descriptor{m_output, POLLIN, 0};
            char chunk[4096];
            if (left <= 0 || poll(&descriptor, 1, static_cast<int>(left)) <= 0)
                return {};
            const ssize_t got = read(m_output, chunk, sizeof chunk);
            if (got <= 0)
                return {};
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

    // The exit code; -1 when the program did not end in time or ended by a signal.
    int Wait(int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    bool m_exited = false;
    std::string m_buffer;
};

// An exported model with one material and no elements.
const std::string ModelWithoutElements =
    "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
    "FILE_NAME('model.ifc','2026-12-13T00:00:00',('a'),('b'),'Korvex','Korvex tests','');\n"
    "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n" +
    OwnerHistoryRecords +
    "#10=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#11=IFCUNITASSIGNMENT((#10));\n"
    "#40=IFCMATERIAL('Brick');\nENDSEC;\nEND-ISO-10303-21;\n";

// The value of key=[value] among the recorded arguments of the bridge stand-in.
// The rest of the first record line whose text after the process id starts with
// `marker`, up to `end` characters before its end.
std::string RecordedValue(const fs::path& record, const std::string& marker, size_t end)
{
    std::ifstream in(record);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(" " + marker);
        if (at != std::string::npos && line.size() >= at + 1 + marker.size() + end)
            return line.substr(at + 1 + marker.size(), line.size() - at - 1 - marker.size() - end);
    }
    return "";
}

std::string RecordedArgument(const fs::path& record, const std::string& key)
{
    return RecordedValue(record, "arg " + key + "=[", 1);
}

class FlatCHostTest : public testing::Test {
protected:
    FlatCHostTest()
    {
        // Copies, not links: the library finds its folder with the links resolved.
        fs::copy_file(KORVEX_TEST_FLAT_LIBRARY, dir / "libKorvex_Common.so");
        fs::copy_file(KORVEX_TEST_BRIDGE_STANDIN, dir / "Korvex Tools.exe");
        CreateLocalizationDb(dir / "korvextools_loc.db",
            {{1, "cs-CZ", "cs", "\u010ce\u0161tina", 5, "cs-CZ"}, {2, "en-GB", "en", "English", 9, "en"}}, {});
    }

    HttpResponse Get(const std::string& target, std::vector<HttpResponse>* interim = nullptr)
    {
        return Send("GET", target, "", interim);
    }

    HttpResponse Send(const std::string& method, const std::string& target, const std::string& body,
        std::vector<HttpResponse>* interim = nullptr)
    {
        LoopbackClient client(port);
        client.Send(method + " /" + target + " HTTP/1.1\r\nHost: localhost\r\n" + AddonBase::AccessTokenHeader +
            ": " + token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        HttpResponse response;
        while (client.ReadResponse(response, 30000) && response.status == 102) {
            if (interim)
                interim->push_back(response);
            response = HttpResponse();
        }
        return response;
    }

    TempDir dir{"korvex-flat-host"};
    int port = 0;
    std::string token;
};

TEST_F(FlatCHostTest, TheLibraryExportsExactlyTheFlatNamesBesidesSqliteAndTheConverter)
{
#define X(name) #name,
    const std::set<std::string> expected{KX_FLAT_EXPORT_NAMES(X)};
#undef X
    std::string output;
    ASSERT_EQ(RunTool({"nm", "-D", "--defined-only", KORVEX_TEST_FLAT_LIBRARY}, &output), 0);
    std::set<std::string> flat;
    std::istringstream lines(output);
    std::string address;
    std::string kind;
    std::string name;
    while (lines >> address >> kind >> name) {
        const bool cxx = name.rfind("_Z", 0) == 0;
        const bool earlier = name.rfind("sqlite3_", 0) == 0 || name == "GC_Compute";
        // Names of the toolchain and the sanitizers begin with '_'.
        if (!cxx && !earlier && name[0] != '_')
            flat.insert(name);
    }
    EXPECT_EQ(flat, expected);
}

TEST_F(FlatCHostTest, ACHostDrivesTheAddonOverLoopback)
{
    const fs::path record = dir / "bridge-record.txt";
    const fs::path model = dir / "model.ifc";
    std::ofstream(model) << ModelWithoutElements;
    const int firstPort = 30000 + static_cast<int>((getpid() * 41) % 25000);
    CHostProcess host({KORVEX_TEST_FLAT_HOST, (dir / "libKorvex_Common.so").string(), std::to_string(firstPort),
                          std::to_string(WaitDivisor)},
        {"KORVEX_BRIDGE_STANDIN_RECORD=" + record.string()});
    ASSERT_FALSE(host.ReadUntil("ready").empty());

    // The web interface gets its address on the bridge's command line, its token
    // in the bridge's environment.
    host.Send("open tools/flat");
    const std::vector<std::string> opened = host.ReadUntil("opened");
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "opened 0");
    port = std::atoi(RecordedArgument(record, "port").c_str());
    token = RecordedValue(record, "token ", 0);
    ASSERT_GT(port, 0);
    ASSERT_FALSE(token.empty());

    EXPECT_EQ(Get("project_data?type=t&module=now").body, "at once");
    EXPECT_EQ(Get("project_data?type=t&module=thread").body, "from a C thread");
    std::vector<HttpResponse> interim;
    const HttpResponse progressed = Get("project_data?type=t&module=progress", &interim);
    EXPECT_EQ(progressed.body, "progressed");
    EXPECT_EQ(interim.size(), 3u);
    const HttpResponse delayed = Get("project_data?type=t&module=delayed");
    EXPECT_TRUE(delayed.chunked);
    EXPECT_EQ(delayed.body, "first,second");
    const HttpResponse never = Get("project_data?type=t&module=never");
    EXPECT_EQ(never.status, 410);
    const HttpResponse walls = Get("element/wall");
    EXPECT_EQ(walls.status, 200);
    EXPECT_NE(walls.body.find("\"W-2\""), std::string::npos) << walls.body;
    const HttpResponse pens = Get("pens");
    EXPECT_EQ(pens.status, 200);
    EXPECT_NE(pens.body.find("#000000"), std::string::npos) << pens.body;
    EXPECT_NE(Get("selection").body.find("W-1"), std::string::npos);
    // Single elements come from the host's C structures through the record accessors.
    const std::string everything = "?geometry=1&placement=1&attributes=1&quantities=1&user_data=1&ifc=1";
    const HttpResponse wall = Get("element/wall/W-1" + everything);
    EXPECT_EQ(wall.status, 200) << wall.body;
    EXPECT_TRUE(MatchesGolden(ParseJson(wall.body), "Flat/c-host-wall.json"));
    const HttpResponse object = Get("element/object/O-1" + everything);
    EXPECT_TRUE(MatchesGolden(ParseJson(object.body), "Flat/c-host-object.json"));
    const HttpResponse zone = Get("element/zone/Z-1" + everything);
    EXPECT_TRUE(MatchesGolden(ParseJson(zone.body), "Flat/c-host-zone.json"));
    const HttpResponse written = Send("POST", "element/wall/W-1",
        R"({"header": {"id": "W-1", "type": "wall", "floor": 2}, "attributes": {"contour_pen": "8"}})");
    EXPECT_EQ(written.status, 200) << written.body;
    EXPECT_NE(written.body.find("W-1-saved"), std::string::npos) << written.body;
    const std::vector<std::string> readBack = host.ReadUntil("written");
    ASSERT_FALSE(readBack.empty());
    EXPECT_EQ(readBack.back(), "written W-1|8|Composite-7|0|2");

    const HttpResponse pen = Get("attribute/pen/1");
    EXPECT_EQ(pen.status, 500);
    EXPECT_NE(pen.body.find("-5"), std::string::npos) << pen.body;

    // The host's own server, answered from a C thread.
    host.Send("serve " + std::to_string(firstPort + 300));
    const std::vector<std::string> serving = host.ReadUntil("serving");
    ASSERT_FALSE(serving.empty());
    const int ownPort = std::atoi(serving.back().substr(8).c_str());
    ASSERT_GE(ownPort, firstPort + 300);
    const HttpResponse own = Exchange(ownPort, "POST /c/x HTTP/1.1\r\nHost: localhost\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_EQ(own.status, 200);
    EXPECT_EQ(own.body, "from the C server");

    // A language record and a configuration path, as the host sees them.
    host.Send("language cs");
    const std::vector<std::string> language = host.ReadUntil("language");
    ASSERT_FALSE(language.empty());
    EXPECT_EQ(language.back(), "language cs|cs-CZ|\u010ce\u0161tina|5|cs-CZ");
    host.Send("setting 6");
    const std::vector<std::string> setting = host.ReadUntil("setting");
    ASSERT_FALSE(setting.empty());
    EXPECT_EQ(fs::path(setting.back().substr(8)), fs::canonical(dir.Path()));

    host.Send("decorate " + model.string());
    const std::vector<std::string> decorated = host.ReadUntil("decorated");
    ASSERT_FALSE(decorated.empty());
    EXPECT_EQ(decorated.back(), "decorated model.zip (9)") << testing::PrintToString(decorated);
    EXPECT_TRUE(fs::exists(dir / "model.zip"));
    const auto seen = [&decorated](const std::string& prefix) {
        return std::any_of(decorated.begin(), decorated.end(),
            [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(seen("progress 10 IFC export||3|")) << "shown with three phases";
    EXPECT_TRUE(seen("progress 11 IFC export|"));
    EXPECT_TRUE(seen("progress 13 "));

    // Deleting the add-on with a request pending ends its wait with -3, not 410.
    const auto start = std::chrono::steady_clock::now();
    auto pending = std::async(std::launch::async, [this]() { return Get("project_data?type=t&module=pending"); });
    ASSERT_FALSE(host.ReadUntil("pending").empty());
    host.Send("delete");
    EXPECT_FALSE(host.ReadUntil("deleted").empty());
    EXPECT_NE(pending.get().status, 410);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(300 / WaitDivisor));

    host.Send("quit");
    const std::vector<std::string> last = host.ReadUntil("bye");
    EXPECT_FALSE(last.empty());
    for (const std::string& line : last)
        EXPECT_EQ(line.rfind("exception", 0), std::string::npos) << line;
    EXPECT_EQ(host.Wait(30000), 0);
}

} // namespace
} // namespace korvex::test
