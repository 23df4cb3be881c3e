#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Addon/AddonBase.h"
#include "Flat/CompletableBase.h"
#include "Flat/FlatHostFixture.h"
#include "support/UpdaterRecord.h"

namespace korvex::test {
namespace {

using Flat::CompletableBase;

// The id of the request the host took, once it took one.
std::atomic<int> g_takenId{0};

bool TakeProjectData(int id, const char16_t*, const char16_t*, const char*, int)
{
    g_takenId = id;
    return true;
}

// The library's own file store serves the add-on data.
bool DeclineAddonData(int, const char16_t*, const char16_t*, const char*, int)
{
    return false;
}

// The host's answer runs on a thread of its own once the request was taken.
class FlatHttpTest : public FlatHostFixture {
protected:
    FlatHttpTest()
    {
        g_takenId = 0;
        Create(FlatHostFunctions{.marshalRequests = false});
        // The custom-data handler is the host's only with the add-on data entry.
        AddonBase_RegisterCustomDataHandler(addon, TakeProjectData, DeclineAddonData);
        Start();
    }
    ~FlatHttpTest() override
    {
        if (m_host.joinable())
            m_host.join();
    }

    // The request's record goes when the server's side of the request ends, which
    // may be just after the client has read the last byte: wait for it, bounded.
    static std::size_t SettledCount()
    {
        korvex::test::WaitUntil([] { return CompletableBase::Count() == 0; }, std::chrono::seconds(5));
        return CompletableBase::Count();
    }

    void Answer(std::function<void(int id)> answer)
    {
        m_host = std::thread([answer]() {
            // Bounded: a request that never reaches the host fails its test, not the run.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (g_takenId == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (g_takenId != 0)
                answer(g_takenId);
        });
    }

    // 300 ms, the host-answer budget scaled for the tests.
    static constexpr auto Limit = std::chrono::milliseconds(300000 / WaitScale);

private:
    std::thread m_host;
};

TEST_F(FlatHttpTest, WithoutAnAnswerTheRequestGets410AtTheLimitAndALateAnswerChangesNothing)
{
    const auto start = std::chrono::steady_clock::now();
    const HttpResponse response = Request("GET", "project_data?type=x&module=y");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(response.status, 410);
    EXPECT_NE(response.head.find("Processing of the request timed out"), std::string::npos) << response.head;
    EXPECT_GE(took, Limit);
    CompleteHTTPRequest(g_takenId, 200, "late", 4, nullptr, nullptr);
    EXPECT_EQ(SettledCount(), 0u);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FlatHttpTest, ProgressReportsKeepTheRequestAliveBeyondTheLimit)
{
    Answer([](int id) {
        for (int step = 1; step <= 6; ++step) {
            std::this_thread::sleep_for(Limit / 3);
            ProgressHTTPRequest(id, step, 10, u"working");
        }
        CompleteHTTPRequest(id, 200, "{\"done\":true}", 13, "application/json", nullptr);
    });
    const std::vector<HttpResponse> responses = Responses("GET", "project_data?type=x&module=y");
    ASSERT_EQ(responses.size(), 7u);
    EXPECT_EQ(responses.front().status, 102);
    EXPECT_EQ(responses.back().status, 200);
    EXPECT_EQ(responses.back().body, "{\"done\":true}");
    EXPECT_EQ(responses.back().Header("Content-Type"), "application/json");
}

TEST_F(FlatHttpTest, AContentTypeWithAnEmptyBodyIsAnsweredAsHtml)
{
    Answer([](int id) { CompleteHTTPRequest(id, 200, nullptr, 0, "application/json", "Fine"); });
    const HttpResponse response = Request("GET", "project_data?type=x&module=y");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(response.head.find("Fine"), std::string::npos);
}

TEST_F(FlatHttpTest, ADecreasingProgressIsReportedOnceAndEndsTheWait)
{
    Answer([](int id) {
        ProgressHTTPRequest(id, 5, 10, nullptr);
        ProgressHTTPRequest(id, 3, 10, nullptr);
    });
    const HttpResponse response = Request("GET", "project_data?type=x&module=y");
    // A worker that kept waiting would answer the limit's 410.
    EXPECT_NE(response.status, 410) << "the worker waited for the limit";
    EXPECT_NE(response.status, 200);
    const std::vector<HandlerReport> reports = ReportsWhenAtLeast(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Nominator MUST not decrease");
    EXPECT_EQ(SettledCount(), 0u);
}

TEST_F(FlatHttpTest, BadBodiesAreRefusedWithoutAnsweringTheRequest)
{
    Answer([](int id) {
        CompleteHTTPRequest(id, 200, nullptr, 5, nullptr, nullptr);
    });
    const HttpResponse response = Request("GET", "project_data?type=x&module=y");
    EXPECT_NE(response.status, 200);
    ASSERT_EQ(ReportsWhenAtLeast(1).size(), 1u);
    EXPECT_EQ(SettledCount(), 0u);
}

TEST_F(FlatHttpTest, ADelayedBodyIsWrittenAndClosedFromAnotherThreadAndItsRecordGoes)
{
    Answer([](int id) {
        KXOutputStream* stream = CompleteHTTPRequestDelayed(id, 200, "OK");
        ASSERT_NE(stream, nullptr);
        OutputStream_Write(stream, "xxhello ", 2, 6);
        OutputStream_Flush(stream);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        OutputStream_Write(stream, "world", 0, 5);
        OutputStream_Write(stream, "ignored", 0, -1);
        OutputStream_Close(stream);
    });
    const HttpResponse response = Request("GET", "project_data?type=x&module=y");
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.chunked);
    EXPECT_EQ(response.body, "hello world");
    EXPECT_EQ(ReportsWhenAtLeast(1).size(), 1u) << "the negative length";
    EXPECT_EQ(SettledCount(), 0u);
}

TEST_F(FlatHttpTest, ADelayedBodyNotClosedInTimeIsEndedByTheLibrary)
{
    std::atomic<KXOutputStream*> kept{nullptr};
    Answer([&kept](int id) {
        KXOutputStream* stream = CompleteHTTPRequestDelayed(id, 200, nullptr);
        OutputStream_Write(stream, "part", 0, 4);
        kept = stream;
    });
    const HttpResponse response = Request("GET", "project_data?type=x&module=y");
    EXPECT_EQ(response.body, "part");
    while (kept == nullptr)
        std::this_thread::yield();
    OutputStream_Write(kept, "more", 0, 4);
    EXPECT_EQ(Reports().size(), 1u) << "a write after the end is refused";
    EXPECT_EQ(CompletableBase::Count(), 1u) << "the host's stream still holds its record";
    OutputStream_Close(kept);
    EXPECT_EQ(SettledCount(), 0u);
}

// The ids of the requests the host took, in the order taken.
std::mutex g_takenMutex;
std::vector<int> g_takenIds;

bool TakeProjectDataToList(int id, const char16_t*, const char16_t*, const char*, int)
{
    std::lock_guard<std::mutex> lock(g_takenMutex);
    g_takenIds.push_back(id);
    return true;
}

std::vector<int> TakenIds()
{
    std::lock_guard<std::mutex> lock(g_takenMutex);
    return g_takenIds;
}

// The add-on object is deleted while the host answers requests it took with a
// delayed body: the deletion cancels the requests, and each worker lets its record
// go while the host's completion may be starting the answer on another thread.
// The hosts' starts are moved a little further in each round, across that moment.
TEST_F(FlatHttpTest, DelayedAnswersRacingTheDeletionOfTheAddonAreSafe)
{
    constexpr int Rounds = 40;
    constexpr int Requests = 4;
    AddonBase_Delete(addon);
    addon = nullptr;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        {
            std::lock_guard<std::mutex> lock(g_takenMutex);
            g_takenIds.clear();
        }
        Create(FlatHostFunctions{.marshalRequests = false});
        AddonBase_RegisterCustomDataHandler(addon, TakeProjectDataToList, DeclineAddonData);
        Start();
        const std::string sent = "GET /project_data?type=x&module=y HTTP/1.1\r\nHost: localhost\r\n"
            + std::string(AddonBase::AccessTokenHeader) + ": " + token + "\r\n\r\n";
        std::vector<std::thread> clients;
        for (int request = 0; request < Requests; ++request)
            clients.emplace_back([sent, serverPort = port]() { Exchange(serverPort, sent, 20000); });
        const bool taken = korvex::test::WaitUntil(
            [] { return TakenIds().size() == Requests; }, std::chrono::seconds(20));
        std::atomic<bool> go{false};
        std::vector<std::thread> hosts;
        for (const int id : TakenIds()) {
            hosts.emplace_back([id, delay = round * 200 + id % Requests * 50, &go]() {
                while (!go)
                    std::this_thread::yield();
                std::atomic<int> spun{0};
                while (spun.fetch_add(1, std::memory_order_relaxed) < delay) {
                }
                if (KXOutputStream* stream = CompleteHTTPRequestDelayed(id, 200, "OK")) {
                    OutputStream_Write(stream, "late", 0, 4);
                    OutputStream_Close(stream);
                }
            });
        }
        go = true;
        AddonBase_Delete(addon);
        addon = nullptr;
        for (std::thread& host : hosts)
            host.join();
        for (std::thread& client : clients)
            client.join();
        ASSERT_TRUE(taken) << "the host took " << TakenIds().size() << " of the requests";
        EXPECT_EQ(SettledCount(), 0u);
    }
}

} // namespace
} // namespace korvex::test
