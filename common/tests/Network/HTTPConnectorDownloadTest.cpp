/*
 * Checks how HTTPConnector names and stores downloads, reports progress, and cleans up after a
 * cancel or a failure. The fixture runs a loopback peer that answers from a map of paths; a test
 * fills the map with Serve, then calls Download, which opens a new connector and writes into a
 * folder inside a temporary root. The peer's handler and the test share that map, so both take the
 * lock. Names are tested first on the two static helpers alone, then end to end on the files that
 * really appear on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Addon/MKXProgressListener.h"
#include "Config/LocalizationManager.h"
#include "Network/ClientTestSupport.h"
#include "Network/DownloadFile.h"
#include "Network/HTTPConnector.h"
#include "Network/HTTPHeaders.h"
#include "Network/KXHTTPException.h"
#include "Network/Proxy.h"
#include "Network/SocketFactory.h"
#include "Diagnostics/exceptions.h"
#include "support/LoopbackPeer.h"
#include "support/ScopedDefaultProxy.h"
#include "support/TempDir.h"
#include "Library/utils.h"

namespace fs = std::filesystem;
using korvex::test::LoopbackPeer;
using korvex::test::Ok;
using korvex::test::RecordingPeer;

namespace {

// Keeps each reported value and asks for a cancel by returning false at the report numbered
// `cancelAtReport`, counted from 1. The default 0 never cancels, because the value is stored
// before the count is compared, so the count is at least 1.
class RecordingListener : public MKXProgressListener {
public:
    explicit RecordingListener(int cancelAtReport = 0) : m_cancelAt(cancelAtReport) {}
    bool SetProgressValue(double value, double maximum, double minimum) override
    {
        values.push_back(value);
        EXPECT_EQ(minimum, 0.0);
        // `this->` is needed because the parameter hides the member of the same name.
        this->maximum = maximum;
        return static_cast<int>(values.size()) != m_cancelAt;
    }
    double GetCurrentProgressPercentage() override { return values.empty() ? 0.0 : values.back(); }
    std::vector<double> values;
    double maximum = 0;

private:
    int m_cancelAt;
};

// Each header in `lines` must bring its own CRLF; the one added here is the blank line that ends
// the head.
HTTPHeaders Head(const std::string& lines)
{
    HTTPHeaders head;
    std::string text = "HTTP/1.1 200 OK\r\n" + lines + "\r\n";
    head.ParseHeaders(text, true);
    return head;
}

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to let tests compare
    // whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

class DownloadTest : public korvex::test::ClientFixtureBase, public testing::Test {
protected:
    DownloadTest()
        : m_peer([this](const std::string& request, int) { return Answer(request); })
    {
        fs::create_directories(m_folder);
    }

    // Takes the path out of the request line, assuming a GET: in "GET /x HTTP/1.1" it starts at 4
    // and the next space is at 6, which gives "/x". A path that was not served gets a 404.
    std::string Answer(const std::string& request)
    {
        std::string path = request.substr(4, request.find(' ', 4) - 4);
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_answers.find(path);
        return found != m_answers.end() ? found->second : LoopbackPeer::Response(404, "", "");
    }

    // Serving the same path again replaces its answer, which the tests use to change the content
    // between two downloads.
    void Serve(const std::string& path, const std::string& headers, const std::string& body)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_answers[path] = LoopbackPeer::Response(200, headers, body);
    }

    std::wstring Download(const std::string& path, MKXProgressListener* listener = nullptr)
    {
        auto connector = Connector(m_peer.Url(path));
        return HTTPConnector::DownloadUrl(*connector, Folder(), listener);
    }

    std::wstring Folder() const { return CUtils::StringUTF8ToWstring(m_folder.string()); }
    std::string NameOf(const std::wstring& path) const { return fs::path(CUtils::WstringToStringUTF8(path)).filename().string(); }

    korvex::test::TempDir m_root;
    // Lies one level below the temporary root, so a file that escaped into the parent would show
    // up there.
    fs::path m_folder = m_root / "downloads";
    std::mutex m_lock;
    std::map<std::string, std::string> m_answers;
    // Declared last so that it is destroyed first: its handler uses the map and the lock through
    // `this`.
    RecordingPeer m_peer;
};

} // namespace

TEST(DownloadName, FromTheResponseHead)
{
    struct Case {
        std::string headers;
        std::string firstBytes;
        std::wstring name; // "*" + extension: 16 random characters and the extension
    };
    // The cases run in order of precedence. A usable filename* wins over filename, wherever it
    // stands, and its percent escapes are decoded only after a charset prefix. An empty one gives
    // way to filename. Without either, the content type supplies an extension, and for
    // octet-stream the first bytes can reveal a zip. If nothing helps, the name is empty.
    const Case cases[] = {
        {"Content-Disposition: attachment; filename*=UTF-8''na%C3%AFve.zip\r\n", "", L"na\u00efve.zip"},
        {"Content-Disposition: attachment; filename=\"report 1.pdf\"\r\n", "", L"report 1.pdf"},
        {"Content-Disposition: attachment; filename=plain.txt; filename*=UTF-8''better.txt\r\n", "", L"better.txt"},
        {"Content-Disposition: attachment; filename*=whole%20name.txt\r\n", "", L"whole%20name.txt"},
        {"Content-Disposition: attachment; filename*=UTF-8''; filename=fallback.txt\r\n", "", L"fallback.txt"},
        {"Content-Type: application/xml\r\n", "", L"*.xml"},
        {"Content-Type: text/plain\r\n", "", L"*.txt"},
        {"Content-Type: application/zip\r\n", "", L"*.zip"},
        {"Content-Type: application/octet-stream\r\n", std::string("PK\x03\x04rest", 8), L"*.zip"},
        {"Content-Type: application/octet-stream\r\n", "plain bytes", L""},
        {"", "", L""},
    };
    for (const Case& c : cases) {
        std::wstring name = HTTPConnector::GetDesiredDownloadFile(Head(c.headers), c.firstBytes);
        // The random part cannot be compared, so only the length and the tail are. For "*.xml"
        // that means 16 + 5 - 1 = 20 characters, ending in ".xml".
        if (!c.name.empty() && c.name[0] == L'*') {
            EXPECT_EQ(name.size(), 16 + c.name.size() - 1) << c.headers;
            EXPECT_EQ(name.substr(16), c.name.substr(1)) << c.headers;
        } else {
            EXPECT_EQ(name, c.name) << c.headers;
        }
    }
}

TEST(DownloadName, OnlyPlainFileNamesAreUsed)
{
    // Both kinds of slash separate folders, and only what follows the last one is kept. A control
    // character anywhere, or a result of "." or "..", gives an empty name, while leading dots in a
    // longer name are fine. The literal with \x01 is split because the following b would otherwise
    // be read as part of the hex escape.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"report.pdf", L"report.pdf"},
        {L"../../evil.txt", L"evil.txt"},
        {L"..\\..\\evil.txt", L"evil.txt"},
        {L"/etc/passwd", L"passwd"},
        {L"folder/", L""},
        {L"..", L""},
        {L".", L""},
        {L"", L""},
        {std::wstring(L"a\0b", 3), L""},
        {L"a\x01" L"b", L""},
        {L"tab\there", L""},
        {L"..hidden", L"..hidden"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(DownloadFile::SafeFileName(given), expected) << CUtils::WstringToStringUTF8(given);
}

TEST_F(DownloadTest, NamesFromTheUrl)
{
    struct Case {
        std::string path;
        std::string name; // empty: refused with code 11
    };
    // Neither the headers nor the body suggest a name for these answers, so the last segment of
    // the URL has to. Having no extension is not in itself a reason to refuse: "/get" passes and
    // "/download" does not.
    const Case cases[] = {
        {"/files/data.json", "data.json"},
        {"/files/archive.backup", ""},
        {"/get", "get"},
        {"/download", ""},
        {"/files/a.b.c.zip", "a.b.c.zip"},
    };
    for (const Case& c : cases) {
        Serve(c.path, "Content-Type: application/octet-stream\r\n", "content");
        if (c.name.empty()) {
            try {
                Download(c.path);
                // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave
                // the test.
                ADD_FAILURE() << c.path;
            } catch (const KXException& error) {
                EXPECT_EQ(error.GetErrorCode(), 11) << c.path;
                EXPECT_STREQ(error.what(), "Unable to recognize file format for download");
            }
            continue;
        }
        std::wstring path = Download(c.path);
        EXPECT_EQ(NameOf(path), c.name) << c.path;
        EXPECT_EQ(korvex::test::ReadFile(CUtils::WstringToStringUTF8(path)), "content");
    }
    // Also proves that the two refused downloads left no file.
    EXPECT_EQ(FilesIn(m_folder), (std::vector<std::string>{"a.b.c.zip", "data.json", "get"}));
}

TEST_F(DownloadTest, NameFromTheHeadAndASecondDownloadOfTheSameName)
{
    Serve("/x", "Content-Disposition: attachment; filename*=UTF-8''na%C3%AFve.zip\r\n", "first");
    std::wstring first = Download("/x");
    EXPECT_EQ(NameOf(first), "na\xC3\xAFve.zip");
    Serve("/x", "Content-Disposition: attachment; filename*=UTF-8''na%C3%AFve.zip\r\n", "second");
    std::wstring second = Download("/x");
    // The first file must not be overwritten. The second gets 16 extra characters in front of the
    // same name, so its 10 bytes become 26.
    EXPECT_NE(second, first);
    const std::string secondName = NameOf(second);
    ASSERT_EQ(secondName.size(), 16 + std::string("na\xC3\xAFve.zip").size());
    EXPECT_EQ(secondName.substr(16), "na\xC3\xAFve.zip");
    EXPECT_EQ(korvex::test::ReadFile(CUtils::WstringToStringUTF8(first)), "first");
    EXPECT_EQ(korvex::test::ReadFile(CUtils::WstringToStringUTF8(second)), "second");
    EXPECT_EQ(FilesIn(m_folder).size(), 2u);

    // With no name in the head, only the extension is known, and it too follows 16 generated
    // characters.
    Serve("/typed", "Content-Type: application/xml\r\n", "<a/>");
    EXPECT_EQ(NameOf(Download("/typed")).substr(16), ".xml");
    Serve("/zip", "Content-Type: application/octet-stream\r\n", std::string("PK\x03\x04zip", 7));
    EXPECT_EQ(NameOf(Download("/zip")).substr(16), ".zip");
}

TEST_F(DownloadTest, HostileNamesNeverLeaveTheFolder)
{
    // These try parent folders, absolute paths, percent-encoded slashes and dots, and control
    // characters. The doubled backslashes reach the wire as two, the quoted-string form of one.
    const std::string names[] = {
        "filename=\"../escape.txt\"",
        "filename=\"..\\\\..\\\\escape2.txt\"",
        "filename=\"/etc/escape3.txt\"",
        "filename*=UTF-8''..%2F..%2Fescape4.txt",
        "filename*=UTF-8''%2E%2E",
        "filename=\"..\"",
        "filename*=UTF-8''bad%01name.txt",
        "filename*=UTF-8''%00.txt",
        "filename*=UTF-8''%0D%0Ainjected.txt",
    };
    for (const std::string& name : names) {
        // Every download must succeed, even when the header's name is unusable. The URL ends in
        // "get", a segment that NamesFromTheUrl shows to be accepted.
        Serve("/files/get", "Content-Disposition: attachment; " + name + "\r\n", "payload");
        std::wstring path = Download("/files/get");
        fs::path written(CUtils::WstringToStringUTF8(path));
        // Both sides are made canonical first, so that a ".." or a symbolic link in the temporary
        // path cannot distort the comparison.
        EXPECT_EQ(fs::weakly_canonical(written).parent_path(), fs::weakly_canonical(m_folder)) << name;
    }
    // Nothing was written beside the download folder.
    EXPECT_EQ(FilesIn(m_root.Path()), (std::vector<std::string>{"downloads"}));
    std::vector<std::string> written = FilesIn(m_folder);
    // One file for each name means that no download replaced the file of an earlier one.
    EXPECT_EQ(written.size(), std::size(names));
    for (const std::string& file : written) {
        // The cast matters where char is signed: UTF-8 bytes above 0x7f would be negative and fail
        // the check.
        for (char c : file)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << file;
    }
}

TEST_F(DownloadTest, ProgressAndCancel)
{
    const std::string body(200000, 'b');
    Serve("/big.bin", "", body);
    RecordingListener watcher;
    std::wstring path = Download("/big.bin", &watcher);
    EXPECT_EQ(fs::file_size(CUtils::WstringToStringUTF8(path)), body.size());
    ASSERT_GE(watcher.values.size(), 2u);
    EXPECT_EQ(watcher.values.back(), 200000.0);
    EXPECT_EQ(watcher.maximum, 200000.0);
    // Removed so that the empty folder expected at the end speaks for the cancelled download
    // alone.
    fs::remove(CUtils::WstringToStringUTF8(path));

    // The second report returns false, which must surface as an exception with code 500 and the
    // localized abort text.
    RecordingListener canceller(2);
    try {
        Download("/big.bin", &canceller);
        FAIL();
    } catch (const Network::KXHTTPException& error) {
        EXPECT_EQ(error.GetErrorCode(), 500);
        EXPECT_EQ(CUtils::StringUTF8ToWstring(error.what()), LocalizationManager::GetW(LocalizedStringCode::STR_ABORTED_BY_USER));
        EXPECT_EQ(error.GetResponseText(), " ");
    }
    // No further report may follow the one that cancelled.
    EXPECT_EQ(canceller.values.size(), 2u);
    // The cancelled download leaves nothing behind.
    EXPECT_TRUE(FilesIn(m_folder).empty());
}

TEST_F(DownloadTest, FailuresLeaveNothingBehind)
{
    {
        LoopbackPeer cut([](korvex::test::PeerConnection& connection) {
            connection.ReadMessage();
            // The head promises 100000 bytes and only 70000 are sent, so the download fails after
            // part of the body has arrived.
            connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(70000, 'x'));
        });
        auto connector = Connector(cut.Url("/files/cut.bin"));
        EXPECT_THROW(HTTPConnector::DownloadUrl(*connector, Folder(), nullptr), KXException);
        EXPECT_TRUE(FilesIn(m_folder).empty());
    }
    try {
        Download("/missing.bin");
        FAIL();
    } catch (const Network::KXHTTPException& error) {
        EXPECT_EQ(error.GetErrorCode(), 404);
        EXPECT_STREQ(error.what(), "Failed to download requested file");
        EXPECT_EQ(error.GetError(), L"Not Found");
    }
    // A 200 answer with no body counts as a failure too, with its own code 25.
    Serve("/empty.bin", "", "");
    try {
        Download("/empty.bin");
        FAIL();
    } catch (const KXException& error) {
        EXPECT_EQ(error.GetErrorCode(), 25);
        EXPECT_STREQ(error.what(), "No response from server");
    }
    Serve("/files/nofolder.bin", "", "x");
    auto connector = Connector(m_peer.Url("/files/nofolder.bin"));
    // A missing target folder is an error and is not created: the listing below would show
    // "absent" as an entry.
    EXPECT_THROW(HTTPConnector::DownloadUrl(*connector, Folder() + L"/absent", nullptr), KXException);
    EXPECT_TRUE(FilesIn(m_folder).empty());
}

TEST_F(DownloadTest, DownloadByUrlUsesTheDefaultPool)
{
    // Must be in place before the next line, which changes the proxy mode of the process-wide
    // default factory.
    const korvex::test::ScopedDefaultProxy restored;
    SocketFactory::GetDefault().GetProxy().SetProxyMode(Proxy::EDirect);
    Serve("/files/by-url.txt", "", "via the URL");
    // This overload takes the URL itself, so no connector of the fixture is involved.
    std::wstring path = HTTPConnector::DownloadUrl(CUtils::StringUTF8ToWstring(m_peer.Url("/files/by-url.txt")), Folder(), nullptr);
    EXPECT_EQ(NameOf(path), "by-url.txt");
    EXPECT_EQ(korvex::test::ReadFile(CUtils::WstringToStringUTF8(path)), "via the URL");
}
