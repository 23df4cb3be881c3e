// The add-on's file routes against a stub web server of our own: "download"
// fetches what the page names, "process" takes posted bytes, "process-file" a
// file of the add-on's temporary folder; each file is processed in a fresh
// "ext_" folder (a zip unpacked there) or saved where the user chooses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Addon/FileHandler.h"
#include "Addon/ProgressOperation.h"
#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/URI.h"
#include "Platform/HostLoop.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/Gate.h"
#include "support/HostLoopPump.h"
#include "support/LocalizationTestDb.h"
#include "support/LoopbackServer.h"
#include "support/ScopedMainThread.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"
#include "support/ZipBuilder.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// What the stub web server was asked.
struct StubRequest {
    std::string method;
    std::string contentType;
    std::string body;
};

// The stub's one route "file": answers with the scripted status, headers and
// body; with `stall` it first waits at the gate.
class StubWebServer {
public:
    // The route is registered before the server starts, so the first request to reach the port
    // already finds it.
    StubWebServer()
    {
        m_server.RegisterRequestHandler(m_handler, L"file");
        m_port = StartOnFreePort(m_server);
    }

    // Opens the gate before stopping the server, so that a handler still stalled there can finish
    // and does not hold up the stop.
    ~StubWebServer()
    {
        m_gate.Open();
        m_server.StopServer();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/file"; }

    // Replaces the whole script: headers and stalling fall back to none unless given again. The
    // lock is needed because the server's threads read these values while a test sets them.
    void Script(std::string body, std::vector<std::pair<std::string, std::string>> headers = {}, bool stall = false)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_body = std::move(body);
        m_headers = std::move(headers);
        m_stall = stall;
    }

    // Returns a copy made under the lock, so a test can go through it while the server records
    // further requests.
    std::vector<StubRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    Gate& StallGate() { return m_gate; }

private:
    // Records the request and copies the script under one lock, then answers from the copies. A
    // request thus keeps the script it arrived under, even if the test sets another while it is
    // stalled.
    void Answer(HTTPRequest& request)
    {
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        bool stall = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back({request.GetMethod(), request.GetHeaders().GetHeader("Content-Type"), request.GetBody()});
            body = m_body;
            headers = m_headers;
            stall = m_stall;
        }
        // The wait happens after the lock is released. Otherwise Script and Requests would block
        // for as long as a request is held at the gate.
        if (stall)
            m_gate.Enter();
        for (const auto& [name, value] : headers)
            request.AddResponseHeader(name, value);
        request.RespondHttp(body, 200, "application/octet-stream");
    }

    // Declared first and so destroyed last among the members. The destructor has to stop it
    // explicitly while the handler, the mutex and the gate still exist.
    HTTPServer m_server{"Stub"};
    FunctionHandler m_handler{[this](HTTPRequest& request) { Answer(request); }};
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_body = "stub file";
    std::vector<std::pair<std::string, std::string>> m_headers;
    bool m_stall = false;
    std::vector<StubRequest> m_requests;
    Gate m_gate;
};

// The name goes between the quotes unchanged, so it must not contain a quote itself.
std::pair<std::string, std::string> Attachment(const std::string& name)
{
    return {"Content-Disposition", "attachment; filename=\"" + name + "\""};
}

// The address is passed as a parameter value. Its own question marks, ampersands and equals signs
// have to be encoded, or they would be read as part of the outer query.
std::string Query(const std::string& url)
{
    return URI::UrlEncode(url, false);
}

class FileHandlerTest : public ::testing::Test {
protected:
    FileHandlerTest()
    {
        // The tests look for these two texts in an answer and in a message caption. Finding them
        // there shows that the add-on looked them up by key in this database.
        CreateLocalizationDb(m_dir / "korvextools_loc.db", {{1, "en-GB", "en", "English", 9, "en"}},
            {
                {"STR_DOWNLOAD_ALREADY_IN_PROGRESS", 1, "A download is running"},
                {"STR_OPERATION_RESULT", 1, "Outcome"},
            });
        // Comes after the database is written and before the add-on is initialised, so that the
        // add-on's texts come from the test folder.
        LocalizationManager::ResetForTests(WidePath(m_dir.Path()), nullptr);
        Platform::HostLoop::Drain();
        m_addon.InitAddon(nullptr, "archicad", "", nullptr, false);
        m_addon.SetTestMode(true);
        // Gives a first port from 30000 to 54999 that depends on the process id: process 12345
        // starts at 42345.
        m_addon.InitServer(30000 + static_cast<int>(getpid() % 25000), 200);
        const std::vector<int> ports = m_addon.GetPorts();
        m_port = ports.empty() ? 0 : ports.back();
        std::string temp = CUtils::WstringToStringUTF8(CUtils::GetTempPathKX());
        // Drops trailing slashes but leaves a lone root slash. With a slash at the end,
        // parent_path() would return the folder itself, and the test that puts a file beside the
        // folder would put it inside.
        while (temp.size() > 1 && temp.back() == '/')
            temp.pop_back();
        m_temp = temp;
    }

    // Runs while m_dir still exists, since members are destroyed only after this body.
    ~FileHandlerTest() override { LocalizationManager::ResetForTests(WidePath(m_dir.Path()), nullptr); }

    // One request to the add-on while this (main) thread pumps the host loop.
    HttpResponse Ask(const std::string& request)
    {
        return PumpWhile([this, request]() { return Exchange(m_port, request, 20000); });
    }

    // A request that runs a file operation: its answer, once the operation is
    // complete too (the answer goes out before the operation completes on the
    // main thread, and the handler takes no other operation until then).
    HttpResponse AskToOperate(const std::string& request)
    {
        // The count is taken before the request goes out, because the completion may already
        // arrive while the answer is awaited.
        const size_t before = Completions();
        const HttpResponse response = Ask(request);
        // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        // The answer is returned even if the completion never came.
        EXPECT_TRUE(PumpUntil([this, before]() { return Completions() > before; }));
        return response;
    }

    // Counts all completions since the add-on was built, so callers compare two counts and do not
    // read one as the result of a single request.
    size_t Completions()
    {
        const auto calls = m_addon.SlotCalls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), "OnProcessCompleted"));
    }

    static std::string Get(const std::string& target)
    {
        return "GET /" + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    }

    // Extra header lines must each end with their own line break, since the length line follows
    // directly. An empty string sends the body without any content type.
    static std::string Post(const std::string& target, const std::string& body,
        const std::string& headers = "Content-Type: application/x-www-form-urlencoded\r\n")
    {
        return "POST /" + target + " HTTP/1.1\r\nHost: localhost\r\n" + headers +
            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    static std::string Download(const std::string& url) { return Get("download?url=" + Query(url)); }

    // The names in the temporary folder itself.
    std::vector<std::string> InTemp() const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(m_temp))
            names.push_back(item.path().filename().string());
        // A directory iterator gives no fixed order. Sorting lets two snapshots of the folder be
        // compared as plain vectors.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The zips left in the temporary folder itself.
    std::vector<std::string> ZipsInTemp() const
    {
        std::vector<std::string> zips;
        for (const auto& item : fs::directory_iterator(m_temp)) {
            if (item.path().extension() == ".zip")
                zips.push_back(item.path().filename().string());
        }
        return zips;
    }

    ScopedMainThread m_mainThread;
    TempDir m_dir{"korvex-files"};
    std::shared_ptr<Platform::ScriptedUserInterface> m_ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface m_installed{m_ui};
    StubWebServer m_stub;
    // Built with false, the value under which the element route tests run their handlers on worker
    // threads. Being declared after the user interface and the stub server, it is destroyed before
    // both.
    TestAddon m_addon{false};
    int m_port = 0;
    fs::path m_temp;
};

TEST_F(FileHandlerTest, ADownloadedFileIsProcessedInAFreshExtractionFolder)
{
    m_stub.Script("drawing", {Attachment("plan.dxf")});

    const HttpResponse response = AskToOperate(Download(m_stub.Url()));

    EXPECT_EQ(response.status, 202) << response.body;
    EXPECT_EQ(response.Header("Content-Type"), "text/html; charset=utf-8");
    ASSERT_EQ(m_stub.Requests().size(), 1u);
    EXPECT_EQ(m_stub.Requests()[0].method, "GET");
    const auto processed = m_addon.ProcessedDirectories();
    ASSERT_EQ(processed.size(), 1u);
    const std::string folder = CUtils::WstringToStringUTF8(processed[0].folder);
    // rfind with position 0 matches only at the start, so this asks whether the folder's path
    // begins with the temporary folder and "ext_".
    EXPECT_EQ(folder.rfind((m_temp / "ext_").string(), 0), 0u) << folder;
    // Exactly four characters follow the prefix "ext_" in the folder's name.
    EXPECT_EQ(folder.size(), (m_temp / "ext_").string().size() + 4);
    EXPECT_EQ(processed[0].files, std::vector<std::string>{"plan.dxf"});
    EXPECT_TRUE(m_ui->Messages().empty());
}

TEST_F(FileHandlerTest, APostedFormSetsTheMethodAndTheBodyOfTheDownload)
{
    m_stub.Script("answer", {Attachment("answer.txt")});
    // Every value is encoded on its own, because the JSON body and the content type hold
    // characters that would break up the form. The PUT is the method of the download, while the
    // request to the add-on remains a POST.
    const std::string form = "url=" + Query(m_stub.Url()) + "&method=PUT&content-type=" +
        Query("application/json") + "&post=" + Query("{\"parcel\":\"12/3\"}");

    const HttpResponse response = AskToOperate(Post("download", form));

    EXPECT_EQ(response.status, 202) << response.body;
    ASSERT_EQ(m_stub.Requests().size(), 1u);
    EXPECT_EQ(m_stub.Requests()[0].method, "PUT");
    EXPECT_EQ(m_stub.Requests()[0].contentType, "application/json");
    EXPECT_EQ(m_stub.Requests()[0].body, "{\"parcel\":\"12/3\"}");
}

TEST_F(FileHandlerTest, RefusedDownloadsFetchNothing)
{
    struct Refused {
        const char* name;
        std::string request;
        std::string answer;
    };
    // All of these are turned away from the request alone. Wherever a case holds a usable address
    // it is the stub's, so a fetch made by mistake would show up in the stub's record.
    const Refused cases[] = {
        {"no url", Get("download"), "Missing url parameter"},
        {"another method", "DELETE /download?url=" + Query(m_stub.Url()) + " HTTP/1.1\r\nHost: localhost\r\n\r\n",
            "Invalid request type"},
        {"a method the client does not know", Get("download?method=BREW&url=" + Query(m_stub.Url())),
            "Failed to set desired method"},
        {"a local file", Download("file:///etc/passwd"), "Unsupported url scheme"},
        {"ftp", Download("ftp://127.0.0.1/file"), "Unsupported url scheme"},
        {"data", Download("data:text/plain,hello"), "Unsupported url scheme"},
        {"no scheme", Download("127.0.0.1/file"), "Unsupported url scheme"},
    };
    for (const Refused& refused : cases) {
        SCOPED_TRACE(refused.name);
        // Uses Ask and not AskToOperate: a refused request is not expected to start an operation,
        // so there is no completion to wait for.
        const HttpResponse response = Ask(refused.request);
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(response.body, refused.answer);
    }
    EXPECT_TRUE(m_stub.Requests().empty());
    EXPECT_TRUE(m_addon.ProcessedDirectories().empty());
}

TEST_F(FileHandlerTest, ThePartnerExportAnswersOkAndFetchesNothing)
{
    // The marker belongs to the query of the inner address, not to the add-on's own query.
    // Download encodes the address as a whole, so the marker arrives as part of the url parameter.
    const HttpResponse response = Ask(Download(m_stub.Url() + "?exportrrffile=1"));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "OK");
    // The export runs once the answer is out.
    EXPECT_TRUE(PumpUntil([this]() {
        const auto calls = m_addon.SlotCalls();
        return std::count(calls.begin(), calls.end(), "DoVelmoraExportRRFFile") == 1;
    }));
    // The address does point at the stub, so an empty record shows that the marker alone decided
    // and that nothing was downloaded.
    EXPECT_TRUE(m_stub.Requests().empty());
}

TEST_F(FileHandlerTest, ASecondOperationIsRefusedAtOnceWhileOneRuns)
{
    m_stub.Script("slow", {Attachment("slow.txt")}, true);

    // Both requests are sent from inside the pumped call, the first on a further thread, so the
    // main thread stays free to run the host loop for them.
    const auto [first, second] = PumpWhile([this]() {
        auto running = std::async(std::launch::async, [this]() { return Exchange(m_port, Download(m_stub.Url()), 20000); });
        // Waits until the download is held inside the stub. Without this the second request could
        // arrive first and be accepted.
        m_stub.StallGate().WaitForInside(1, 10000);
        // Sent to another route than the first, which shows that downloads and posted files share
        // one limit of a single operation.
        HttpResponse refused = Exchange(m_port, Post("process", "bytes", ""), 5000);
        // The gate has to open before running.get(), which would otherwise wait for a download
        // that is still held.
        m_stub.StallGate().Open();
        return std::make_pair(running.get(), refused);
    });

    EXPECT_EQ(second.status, 400);
    EXPECT_EQ(second.body, "A download is running");
    EXPECT_EQ(first.status, 202);
    EXPECT_EQ(m_addon.ProcessedDirectories().size(), 1u);
}

TEST_F(FileHandlerTest, AResponseAskingToSaveOpensTheSaveDialog)
{
    // The operation is in capitals here and in small letters in the next test; both must lead to
    // the save dialog.
    m_stub.Script("report", {Attachment("report.pdf"), {"X-Korvex-Operation", "SAVE"}});
    // The answer of the dialog is queued before the request, because the dialog opens while the
    // request is being handled.
    m_ui->QueueSavePath(WidePath(m_dir / "saved.pdf"));

    const HttpResponse response = AskToOperate(Get("download?url=" + Query(m_stub.Url())));

    EXPECT_EQ(response.status, 202);
    EXPECT_EQ(ReadFile(m_dir / "saved.pdf"), "report");
    ASSERT_EQ(m_ui->SaveDialogs().size(), 1u);
    // The name is searched for and not compared, so the proposed name may hold more than the file
    // name, such as a folder.
    EXPECT_NE(m_ui->SaveDialogs()[0].proposedName.find(L"report.pdf"), std::wstring::npos);
    EXPECT_TRUE(m_addon.ProcessedDirectories().empty());
}

TEST_F(FileHandlerTest, ACancelledSaveStillAnswers202)
{
    m_stub.Script("report", {Attachment("report.pdf"), {"X-Korvex-Operation", "save"}});
    // An empty optional plays the user who closes the dialog without choosing a path.
    m_ui->QueueSavePath(std::nullopt);

    const HttpResponse response = AskToOperate(Download(m_stub.Url()));

    EXPECT_EQ(response.status, 202);
    EXPECT_EQ(m_ui->SaveDialogs().size(), 1u);
    EXPECT_FALSE(fs::exists(m_dir / "saved.pdf"));
}

TEST_F(FileHandlerTest, AnUnknownOperationIsLeftToTheServerAndFreesTheHandler)
{
    m_stub.Script("data", {Attachment("data.bin"), {"X-Korvex-Operation", "copy"}});

    // Ask is enough here, as the operation ends in an error and the checks below test directly
    // that the handler is free again.
    const HttpResponse failed = Ask(Download(m_stub.Url()));

    EXPECT_EQ(failed.status, 500);
    EXPECT_TRUE(m_addon.ProcessedDirectories().empty());
    // The operation ended: the handler takes the next one and a new progress
    // operation may start.
    EXPECT_EQ(Ask(Get("download")).body, "Missing url parameter");
    // Builds a progress operation and drops it at once. The constructor must not throw, which
    // shows that the failed download left none running.
    EXPECT_NO_THROW(ProgressOperation(m_addon, L"next", 1));
    EXPECT_GE(Completions(), 1u);
}

TEST_F(FileHandlerTest, AnAnswerWithAHeadLargerThanTheServerTakesIsNotDownloaded)
{
    // Sixteen times the server's default limit for a head, so this one header exceeds the limit by
    // far whatever the other headers add.
    const std::string filler(16 * HTTPServer::Limits{}.maxHeadBytes, 'f');
    m_stub.Script("drawing", {Attachment("plan.dxf"), {"X-Filler", filler}});

    const HttpResponse failed = Ask(Download(m_stub.Url()));

    EXPECT_EQ(failed.status, 500);
    EXPECT_TRUE(m_addon.ProcessedDirectories().empty());
    // The same file without the filler header goes through. The refusal was therefore due to the
    // size of the head, and it did not leave the handler occupied.
    m_stub.Script("drawing", {Attachment("plan.dxf")});
    EXPECT_EQ(AskToOperate(Download(m_stub.Url())).status, 202);
    EXPECT_EQ(m_addon.ProcessedDirectories().size(), 1u);
}

TEST_F(FileHandlerTest, PostedBytesBecomeAFileNamedByTheRequest)
{
    const std::string headers = "Content-Type: application/octet-stream\r\n"
                                "Content-Disposition: attachment; filename=\"notes.txt\"\r\n";
    const HttpResponse response = AskToOperate(Post("process", "some notes", headers));

    EXPECT_EQ(response.status, 202) << response.body;
    const auto processed = m_addon.ProcessedDirectories();
    ASSERT_EQ(processed.size(), 1u);
    ASSERT_EQ(processed[0].files.size(), 1u);
    const std::string name = processed[0].files[0];
    EXPECT_GE(name.size(), 9u);
    // Nine is the length of "notes.txt". Only the end of the name is compared, because the stored
    // name may carry something in front of it.
    EXPECT_EQ(name.substr(name.size() - 9), "notes.txt");
    EXPECT_EQ(ReadFile(fs::path(CUtils::WstringToStringUTF8(processed[0].folder)) / name), "some notes");
    // Once on disk, the bytes and their room are let go before the processing.
    EXPECT_EQ(processed[0].bodyRoomHeld, 0);
}

TEST_F(FileHandlerTest, APostedZipIsUnpackedAndDeleted)
{
    // One member sits in a subfolder, to show that unpacking keeps the folder structure and that
    // the files are reported with relative paths.
    const std::string zip = BuildZip({Member("a.txt", "first"), Member("sub/b.txt", "second")});
    const HttpResponse response =
        AskToOperate(Post("process", zip, "Content-Type: application/zip\r\nContent-Disposition: attachment; filename=\"pack.zip\"\r\n"));

    EXPECT_EQ(response.status, 202) << response.body;
    const auto processed = m_addon.ProcessedDirectories();
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0].files, (std::vector<std::string>{"a.txt", "sub/b.txt"}));
    // The posted archive itself is gone after unpacking; only its members reached the processing.
    EXPECT_TRUE(ZipsInTemp().empty());
}

TEST_F(FileHandlerTest, AHostileZipWritesNothingOutsideItsFolder)
{
    RawZipMember link = Member("link", "/tmp");
    // Host 3 marks the member as made on Unix, where the upper 16 bits of the external attributes
    // hold the file mode. 0120777 is the type of a symbolic link with all permissions, so the
    // member's content, /tmp, becomes the link's target.
    link.host = 3;
    link.externalAttributes = 0120777u << 16;
    // Three ways out of the extraction folder: a parent step in the name, an absolute name, and a
    // link followed by a member written through it. The link has to come first in its archive for
    // the third to work.
    const std::vector<std::pair<const char*, std::vector<RawZipMember>>> cases = {
        {"parent", {Member("../escaped.txt", "up")}},
        {"absolute", {Member((m_dir / "absolute.txt").string(), "absolute")}},
        {"link", {link, Member("link/planted.txt", "through the link")}},
    };
    const std::vector<std::string> before = InTemp();
    for (const auto& [name, members] : cases) {
        SCOPED_TRACE(name);
        const HttpResponse response = Ask(Post("process", BuildZip(members),
            "Content-Type: application/zip\r\nContent-Disposition: attachment; filename=\"evil.zip\"\r\n"));
        // Only success is ruled out, so the cases are free to fail with different statuses.
        EXPECT_NE(response.status, 202);
    }
    EXPECT_FALSE(fs::exists(m_temp / "escaped.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "absolute.txt"));
    // This is where link/planted.txt would land if the link were created and then followed.
    EXPECT_FALSE(fs::exists("/tmp/planted.txt"));
    EXPECT_TRUE(m_addon.ProcessedDirectories().empty());
    EXPECT_EQ(InTemp(), before) << "a package that fails to unpack leaves nothing";
    // The server answered each one; the handler is free again.
    EXPECT_EQ(Ask(Get("download")).body, "Missing url parameter");
}

TEST_F(FileHandlerTest, PackagesThatCouldFillTheDiskAreRefusedAndWriteNothing)
{
    // One deflated megabyte of zeros under twenty names, and a member of 64 MB of
    // zeros: packages of a few kilobytes that unpack to tens of megabytes.
    const RawZipMember kernel = DeflatedMember("kernel.bin", std::string(1 << 20, '\0'));
    std::vector<RawZipMember> sharing = {kernel};
    for (int copy = 0; copy < 20; ++copy) {
        RawZipMember alias = kernel;
        alias.name = "copy" + std::to_string(copy) + ".svg";
        // Offset 0 is where the kernel begins, as the first member of the archive. Each copy
        // therefore points at the same compressed data, and the one megabyte counts 21 times when
        // unpacked.
        alias.centralOffset = 0;
        sharing.push_back(alias);
    }
    const RawZipMember dense = DeflatedMember("dense.svg", std::string(64 << 20, '\0'));
    // In the second package a small ordinary member precedes the dense one, so something may
    // already be on disk when the refusal comes, and it has to be removed.
    const std::vector<std::pair<const char*, std::vector<RawZipMember>>> cases = {
        {"overlapping members", sharing}, {"a member denser than the ratio", {Member("a.svg", "<svg/>"), dense}}};
    const std::vector<std::string> before = InTemp();
    for (const auto& [name, members] : cases) {
        SCOPED_TRACE(name);
        const std::string zip = BuildZip(members);
        // Checks the test data itself. Deflate shrinks zeros about a thousandfold, so 64 MB come
        // to some 65 KB and both packages stay under this bound.
        EXPECT_LT(zip.size(), 100000u);
        const HttpResponse response = Ask(Post("process", zip,
            "Content-Type: application/zip\r\nContent-Disposition: attachment; filename=\"bomb.zip\"\r\n"));
        EXPECT_EQ(response.status, 500);
        EXPECT_EQ(InTemp(), before) << "nothing of the package stays";
    }
    EXPECT_TRUE(m_addon.ProcessedDirectories().empty());
    // The handler is free again.
    EXPECT_EQ(Ask(Get("download")).body, "Missing url parameter");
}

TEST_F(FileHandlerTest, AFailedProcessingAnswers200AndAlertsTheUser)
{
    // Makes the processing step itself report failure with this text, although the upload and the
    // extraction folder are in order.
    m_addon.ScriptDirectoryResult(false, L"Unknown drawing format");
    const std::vector<std::string> before = InTemp();

    const HttpResponse response =
        AskToOperate(Post("process", "???", "Content-Disposition: attachment; filename=\"odd.xyz\"\r\n"));

    // A failed processing answers 200 with the reason as its body, whereas a successful one
    // answers 202, so the status tells the two apart.
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "Unknown drawing format");
    // Neither the posted file nor its copy in an extraction folder stays behind.
    EXPECT_EQ(InTemp(), before);
    // The alert and the bridge window follow the answer, once the operation is complete.
    EXPECT_TRUE(PumpUntil([this]() {
        const auto handled = m_addon.HandledMessages();
        return std::find(handled.begin(), handled.end(), AddonBase::EShowCef) != handled.end();
    }));
    const auto shown = m_ui->Messages();
    ASSERT_EQ(shown.size(), 1u);
    // The caption is the text that the fixture's database holds for STR_OPERATION_RESULT.
    EXPECT_EQ(shown[0].caption, L"Outcome");
    EXPECT_EQ(shown[0].text, L"Unknown drawing format");
}

TEST_F(FileHandlerTest, AFileOfTheTemporaryFolderIsProcessedAndKept)
{
    WriteFile(m_temp / "local.txt", "local");
    const std::string zip = BuildZip({Member("inner.txt", "inner")});
    WriteFile(m_temp / "local.zip", zip);

    // The body is the bare path of the file, sent without a content type.
    EXPECT_EQ(AskToOperate(Post("process-file", (m_temp / "local.txt").string(), "")).status, 202);
    EXPECT_EQ(AskToOperate(Post("process-file", (m_temp / "local.zip").string(), "")).status, 202);

    const auto processed = m_addon.ProcessedDirectories();
    ASSERT_EQ(processed.size(), 2u);
    // A plain file appears under its own name, while the archive is represented by its member. The
    // originals must remain in both cases, unlike an archive that was posted as bytes.
    EXPECT_EQ(processed[0].files, std::vector<std::string>{"local.txt"});
    EXPECT_EQ(processed[1].files, std::vector<std::string>{"inner.txt"});
    EXPECT_EQ(ReadFile(m_temp / "local.txt"), "local");
    EXPECT_EQ(ReadFile(m_temp / "local.zip"), zip);
}

TEST_F(FileHandlerTest, FilesOutsideTheTemporaryFolderAreRefused)
{
    // The file really exists next to the temporary folder, so the refusal is about its place and
    // not about a missing file.
    const fs::path beside = m_temp.parent_path() / "beside.zip";
    WriteFile(beside, BuildZip({Member("x.txt", "x")}));
    const fs::path outside = m_dir / "outside.txt";
    WriteFile(outside, "outside");
    // The link's own path lies inside the temporary folder, so the check has to look at where the
    // link leads.
    fs::create_symlink(outside, m_temp / "link.txt");
    // The third path begins with the temporary folder's name and leaves it again through "..", so
    // comparing the start of the text would let it pass. The relative path names no folder at all.
    const std::pair<const char*, std::string> cases[] = {
        {"beside the folder", beside.string()},
        {"a system file", "/etc/hostname"},
        {"up and out", (m_temp / ".." / "beside.zip").string()},
        {"a link to outside", (m_temp / "link.txt").string()},
        {"relative", "beside.zip"},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        const HttpResponse response = Ask(Post("process-file", path, ""));
        EXPECT_EQ(response.status, 403);
        EXPECT_EQ(response.body, "File is outside the add-on's folders");
    }
    // A refused file must be neither moved nor deleted, whichever spelling of its path was sent.
    EXPECT_TRUE(fs::exists(beside));
    EXPECT_EQ(ReadFile(outside), "outside");
    EXPECT_TRUE(m_addon.ProcessedDirectories().empty());
}

} // namespace
} // namespace korvex::test
