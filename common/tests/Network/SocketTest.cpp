/*
 * Exercises Network::Socket over real loopback connections, first in plain TCP and then in TLS
 * with certificates made for the run. A test binds a server to port 0, reads back the port the
 * system chose, runs Accept on a helper thread and connects from its own. TLS exchanges need both
 * sides at work at once, because an accepted socket does its part of the handshake inside its
 * first Receive. Raw sockets stand in for peers that reset, stay silent or never answer. The TLS
 * tests share one set of credentials, and each starts by dropping the client configuration Socket
 * has cached.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509.h>

#include "MTUtils/StopRequest.h"
#include "Network/KXSocketException.h"
#include "Network/Socket.h"
#include "Network/SocketOutputStream.h"
#include "Platform/TrustAnchors.h"
#include "Streams/InputStream.h"
#include "Streams/OutputStream.h"
#include "Diagnostics/exceptions.h"
#include "support/LoopbackPeer.h"
#include "support/RawListener.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "support/ThreadWait.h"

using Network::KXSocketException;
using Network::Socket;
using korvex::test::RawListener;

namespace {

// The servers here are created on port 0, so the real port is known once CreateServer has returned
// and has to be read from the bound address.
int PortOf(const Socket& server)
{
    return server.GetLocalAddress().GetPort();
}

// Work on another thread that uses `socket`, so that neither side of an exchange
// waits for the other without end: when the work fails it closes the socket, which
// the test's side then sees at once; leaving the scope before Get (the test's side
// failed) closes the socket too, which ends any wait of the work on it, and then
// waits for the work.
template <typename Result>
class SideTask {
public:
    // std::launch::async forces a thread of its own; a deferred task would not start before Get,
    // and the test's side would wait for a peer that is not running. The lambda keeps the socket's
    // address, so the socket must stay where it is and outlive the task.
    SideTask(Socket& socket, std::function<Result()> work)
        : m_socket(socket)
        , m_result(std::async(std::launch::async, [target = &socket, work = std::move(work)] {
            // Closing comes before the rethrow: the other side may be blocked on this connection,
            // and the exception itself is not seen until Get is called.
            try {
                return work();
            } catch (...) {
                target->Close();
                throw;
            }
        }))
    {
    }
    ~SideTask()
    {
        // Get leaves the future invalid, so after a result was taken the destructor does nothing.
        // That is why a server can go on accepting after a PendingAccept has been used and
        // destroyed.
        if (!m_result.valid())
            return;
        // The order matters: get() blocks until the work ends, and work waiting on the socket ends
        // because of the Close.
        m_socket.Close();
        // A destructor must not let the exception out, since it may already run while another one
        // unwinds the stack; the failure is printed so that it is not lost.
        try {
            m_result.get();
        } catch (const std::exception& error) {
            std::cerr << "the other side of the exchange ended with: " << error.what() << '\n';
        }
    }
    SideTask(const SideTask&) = delete;
    SideTask& operator=(const SideTask&) = delete;

    // The work's result; its exception is thrown here.
    Result Get() { return m_result.get(); }

private:
    // Held by reference and used in the destructor, so declare the socket before its task.
    Socket& m_socket;
    // Still valid means that nobody has taken the result yet. It can be taken once; a second Get
    // would call get() on an empty future.
    std::future<Result> m_result;
};

// Runs Accept on another thread; Take waits for its result. A test that fails
// before taking it closes the listening socket, which ends the Accept.
class PendingAccept : public SideTask<std::unique_ptr<Socket>> {
public:
    // The accepted socket goes into a unique_ptr on the worker thread, so a connection that nobody
    // takes is destroyed along with the future's result.
    explicit PendingAccept(Socket& server)
        : SideTask(server, [&server] { return std::unique_ptr<Socket>(server.Accept()); })
    {
    }
    std::unique_ptr<Socket> Take() { return Get(); }
};

// Both ends sit behind pointers, so a Socket& taken from a Connection stays valid when the struct
// itself is moved.
struct Connection {
    std::unique_ptr<Socket> client = std::make_unique<Socket>();
    std::unique_ptr<Socket> accepted;
};

// One connection to a listening server (plain, or TLS before its handshake).
Connection ConnectTo(Socket& server, const char* host = "127.0.0.1")
{
    // Declared before the connection so that a Connect that throws still reaches SideTask's
    // destructor, which closes the server and so ends the Accept. A bare future from std::async
    // would block in its own destructor instead.
    PendingAccept pending(server);
    Connection connection;
    connection.client->Connect(host, PortOf(server));
    connection.accepted = pending.Take();
    return connection;
}

// Gathers chunks until count bytes are there. Each request is capped at what is still missing, so
// bytes beyond count stay in the socket for the next read. When the peer ends or 10 seconds pass
// without data, it returns what it has, and the caller's comparison then fails on a short string
// instead of hanging.
std::string ReceiveExactly(Socket& socket, size_t count)
{
    std::string received;
    std::vector<char> buffer(65536);
    while (received.size() < count) {
        int64_t result = socket.Receive(buffer.data(), std::min(buffer.size(), count - received.size()), 10000);
        // 0 is the end of the connection and -2 a time-out; both end the loop.
        if (result <= 0)
            break;
        received.append(buffer.data(), static_cast<size_t>(result));
    }
    return received;
}

// Returns a copy of the exception, so its text and code can be checked after the handler has
// ended. Exceptions of other types pass through to the test. When nothing is thrown there is no
// value to return, so the failure is recorded and a runtime_error ends the test.
template <typename Exception>
Exception Caught(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& exception) {
        return exception;
    }
    ADD_FAILURE() << "no exception";
    throw std::runtime_error("no exception");
}

// A KXIOException of the state checks, not a failure of the network layer.
void ExpectStateError(const std::function<void()>& action, const char* message)
{
    // Handlers are tried in order, so the one for KXSocketException has to stay first: below the
    // KXIOException one, a socket failure that is also a KXIOException would be judged by its text
    // and code alone.
    try {
        action();
        ADD_FAILURE() << "no exception: " << message;
    } catch (const KXSocketException& error) {
        ADD_FAILURE() << "a socket failure instead of a state error: " << error.what();
    } catch (const KXIOException& error) {
        EXPECT_STREQ(error.what(), message);
        EXPECT_EQ(error.GetErrorCode(), 0);
    }
}

// A raw TCP client, for peers that misbehave.
class RawClient {
public:
    // The outcome of connect is stored for Connected(), because gtest's ASSERT macros return from
    // the function and cannot be used in a constructor. Both branches go to the loopback address
    // of their family.
    RawClient(int family, int port)
    {
        m_fd = socket(family, SOCK_STREAM, 0);
        if (family == AF_INET) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        } else {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(static_cast<uint16_t>(port));
            address.sin6_addr = in6addr_loopback;
            m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        }
    }
    ~RawClient() { Close(); }
    bool Connected() const { return m_connected; }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the whole test program.
    void Write(const std::string& text) { ASSERT_EQ(send(m_fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size())); }
    // Closes with a reset instead of an orderly end.
    void Reset()
    {
        // Lingering switched on with a time of 0 makes close drop unsent data and send a reset
        // instead of the normal end of stream.
        linger option{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
        Close();
    }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        // Makes a further Close do nothing. The destructor also runs after Reset or Close, and by
        // then another thread may have been given the same descriptor number.
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_connected = false;
};

// Creating an IPv6 socket can succeed on a machine whose loopback has no IPv6 address, so the
// probe also binds to ::1, with port 0 to avoid a clash.
bool HasIPv6Loopback()
{
    int fd = socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    bool usable = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return usable;
}

} // namespace

TEST(Socket, PlainExchangeOverLoopback)
{
    Socket server;
    server.CreateServer(0, true);
    EXPECT_EQ(server.GetState(), Socket::EListening);
    EXPECT_EQ(server.GetLocalAddress().ToString(), "127.0.0.1:" + std::to_string(PortOf(server)));

    // Both rounds use the same listening socket. The numeric address comes first, so it has been
    // checked even where the skip for an unresolved localhost ends the test.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        if (host == "localhost" && !korvex::test::LocalhostResolves())
            GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
        Connection connection = ConnectTo(server, host.c_str());
        Socket& client = *connection.client;
        Socket& accepted = *connection.accepted;
        EXPECT_EQ(client.GetState(), Socket::EConnected);
        EXPECT_TRUE(client.IsConnected());
        EXPECT_EQ(client.GetRemoteAddress().ToString(), "127.0.0.1:" + std::to_string(PortOf(server)));
        EXPECT_FALSE(client.GetLocalAddress().IsValid()) << "a client socket records no local address";
        EXPECT_EQ(accepted.GetState(), Socket::EConnected);
        EXPECT_EQ(accepted.GetRemoteAddress().ToString(), "127.0.0.1") << "an accepted socket's remote port is 0";
        EXPECT_EQ(accepted.GetLocalAddress().GetPort(), PortOf(server));

        client.Send("hello", 5);
        char buffer[64];
        // Filled with a non-zero byte, so the terminator found after "hello" at index 5 must have
        // been written by Receive.
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(accepted.Receive(buffer, sizeof(buffer), 5000), 5);
        EXPECT_EQ(std::string(buffer), "hello") << "a zero byte follows a short chunk";

        accepted.GetOutputStream().Write("abc", 3);
        // PutByte sends the low eight bits: 0x144 becomes 0x44, the letter D, so together with the
        // "abc" written before it the client reads "abcD".
        static_cast<Network::SocketOutputStream&>(accepted.GetOutputStream()).PutByte(0x144);
        EXPECT_EQ(ReceiveExactly(client, 4), "abcD");
        accepted.GetOutputStream().WriteString("via stream");
        EXPECT_EQ(client.GetInputStream().ReadTimeout(buffer, sizeof(buffer), 5000), 10);
        EXPECT_EQ(std::string(buffer, 10), "via stream");
    }
}

TEST(Socket, LargeTransfersArriveWhole)
{
    Socket server;
    server.CreateServer(0, true);
    Connection connection = ConnectTo(server);
    // 3 MiB and 17 bytes: 48 full buffers of 65536 in ReceiveExactly and a short rest, so the last
    // partial chunk is covered too.
    std::string data(3 * 1024 * 1024 + 17, '\0');
    // The multiplier is odd, so each run of 256 bytes holds every byte value once, and i >> 11
    // shifts the pattern by one every 2048 bytes. A lost or swapped block therefore shows up in
    // the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 131 + (i >> 11));
    // Sent from another thread because Send can block once the system's buffers are full, and this
    // thread has to be reading by then.
    SideTask<void> sender(*connection.client, [&] { connection.client->Send(data.data(), data.size()); });
    EXPECT_EQ(ReceiveExactly(*connection.accepted, data.size()), data);
    // Throws here if the send failed, even when the bytes did arrive.
    sender.Get();
}

// Sends held for a thread that answers for another: nothing reaches the peer
// until they are let go, a send from another thread meanwhile is kept after
// them, and past the limit the kept bytes go first and the rest at once.
TEST(Socket, HeldSendsGoOutInOrderWhenReleasedOrPastTheirLimit)
{
    Socket server;
    server.CreateServer(0, true);
    Connection connection = ConnectTo(server);
    Socket& accepted = *connection.accepted;
    Socket& client = *connection.client;
    char buffer[16];

    // "ab" and "cd" make 4 bytes, below the limit of 8, so both stay back until ReleaseSends.
    accepted.HoldSends(8);
    accepted.Send("ab", 2);
    // Joined at once, so "cd" is surely queued after "ab" and before the client looks for data.
    std::thread([&accepted] { accepted.GetOutputStream().Write("cd", 2); }).join();
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 100), -2) << "nothing leaves while held";
    accepted.ReleaseSends();
    EXPECT_EQ(ReceiveExactly(client, 4), "abcd");
    accepted.Send("e", 1);
    EXPECT_EQ(ReceiveExactly(client, 1), "e") << "after the release, sends go out at once";

    // With a limit of 4, "fgh" is held at 3 bytes; "ijk" would make it 6, so the held bytes go out
    // first, the new ones follow, and holding is over without a release.
    accepted.HoldSends(4);
    accepted.Send("fgh", 3);
    accepted.Send("ijk", 3);
    EXPECT_EQ(ReceiveExactly(client, 6), "fghijk") << "past the limit";
    accepted.Send("l", 1);
    EXPECT_EQ(ReceiveExactly(client, 1), "l") << "past the limit, holding has ended";
    // Releasing when holding has already ended must send nothing, or the client would see bytes
    // twice.
    accepted.ReleaseSends();
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 100), -2) << "nothing was left to release";
}

TEST(Socket, ReceiveTimeOutLeavesTheSocketUsable)
{
    Socket server;
    server.CreateServer(0, true);
    Connection connection = ConnectTo(server);
    // The old text makes it visible that a timed-out Receive empties the buffer; callers that
    // treat it as a string then find "" and not earlier data.
    char buffer[16] = "stale";
    EXPECT_EQ(connection.accepted->Receive(buffer, sizeof(buffer), 100), -2);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(connection.accepted->GetState(), Socket::EConnected);
    connection.client->Send("later", 5);
    EXPECT_EQ(connection.accepted->Receive(buffer, sizeof(buffer), 5000), 5);
    EXPECT_STREQ(buffer, "later");
}

TEST(Socket, PeerEndGivesZeroAndClosesTheSocket)
{
    Socket server;
    server.CreateServer(0, true);
    // An orderly end and a reset must look alike to the reader: a return of 0 and a closed socket,
    // with no exception.
    for (bool reset : {false, true}) {
        PendingAccept pending(server);
        RawClient peer(AF_INET, PortOf(server));
        ASSERT_TRUE(peer.Connected());
        std::unique_ptr<Socket> accepted = pending.Take();
        peer.Write("bye");
        char buffer[16];
        // Read before the peer ends, since a reset can discard bytes that have arrived but were
        // not read.
        EXPECT_EQ(accepted->Receive(buffer, sizeof(buffer), 5000), 3);
        if (reset)
            peer.Reset();
        else
            peer.Close();
        // Filled again, because the first Receive left "bye" there and the check is that the end
        // of the connection empties the buffer.
        std::strcpy(buffer, "stale");
        EXPECT_EQ(accepted->Receive(buffer, sizeof(buffer), 5000), 0) << (reset ? "reset" : "orderly end");
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_TRUE(accepted->IsClosed());
        // A time-out of 0 means waiting without limit on an open connection, so this would hang if
        // the closed state were not checked first.
        EXPECT_EQ(accepted->Receive(buffer, sizeof(buffer), 0), 0) << "a closed socket answers 0 at once";
    }
}

TEST(Socket, ReceiveAfterCloseAnswersZero)
{
    Socket server;
    server.CreateServer(0, true);
    Connection connection = ConnectTo(server);
    // Called twice to show that closing a closed socket has no effect.
    connection.client->Close();
    connection.client->Close();
    char buffer[4] = "abc";
    EXPECT_EQ(connection.client->Receive(buffer, sizeof(buffer), 0), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_TRUE(connection.client->IsClosed());
    EXPECT_FALSE(connection.client->IsConnected());
    // The two directions differ on purpose: after Close, reading reports an end with 0, while
    // sending throws, as its data would otherwise vanish unnoticed.
    EXPECT_THROW(connection.client->Send("x", 1), KXSocketException);
}

TEST(Socket, CloseFromAnotherThreadEndsAWaitingAccept)
{
    Socket server;
    server.CreateServer(0, true);
    // Hands the worker's thread id to the test, which uses it to see when that thread is blocked
    // in poll or ppoll.
    std::promise<pid_t> started;
    auto waiting = std::async(std::launch::async, [&] {
        started.set_value(korvex::test::CurrentThreadId());
        server.Accept();
    });
    // Closed only once the accept waits for a client: a socket closed before
    // Accept is no longer a server, and Accept tells that otherwise.
    EXPECT_TRUE(korvex::test::WaitUntilBlockedIn(started.get_future().get(), {SYS_poll, SYS_ppoll}, 20000));
    server.Close();
    try {
        waiting.get();
        ADD_FAILURE() << "Accept returned";
    } catch (const KXSocketException& exception) {
        // This text belongs to an accept that was interrupted. Had Close come first, Accept would
        // have reported "Socket is not running server".
        EXPECT_STREQ(exception.what(), "Client accept failed");
    }
    EXPECT_TRUE(server.IsClosed());
}

TEST(Socket, CloseFromAnotherThreadEndsAWaitingReceive)
{
    Socket server;
    server.CreateServer(0, true);
    Connection connection = ConnectTo(server);
    std::promise<pid_t> started;
    auto waiting = std::async(std::launch::async, [&] {
        char buffer[8];
        started.set_value(korvex::test::CurrentThreadId());
        // With a time-out of 0 the call does not return by itself, so a result can come only from
        // data, the peer's end or the Close.
        return connection.accepted->Receive(buffer, sizeof(buffer), 0);
    });
    // Without this wait the test would prove little: a Receive started after the Close also
    // answers 0, and the interrupted wait would not have been tried.
    EXPECT_TRUE(korvex::test::WaitUntilBlockedIn(started.get_future().get(), {SYS_poll, SYS_ppoll}, 20000));
    connection.accepted->Close();
    EXPECT_EQ(waiting.get(), 0);
}

TEST(Socket, PortInUseIsRefusedBeforeBinding)
{
    Socket first;
    first.CreateServer(0, true);
    const int port = PortOf(first);
    // Tries the address already taken as well as all addresses, which overlap with it; the first
    // server stays open throughout.
    for (bool localOnly : {true, false}) {
        Socket second;
        KXSocketException error = Caught<KXSocketException>([&] { second.CreateServer(port, localOnly); });
        EXPECT_STREQ(error.what(), ("Port " + std::to_string(port) + " is already in use").c_str());
        // The code is 0, not one from the network layer, and the state stays EInitial: the refusal
        // comes from a check made ahead of the bind.
        EXPECT_EQ(error.GetErrorCode(), 0);
        EXPECT_EQ(second.GetState(), Socket::EInitial);
    }
}

// A failure that comes while the thread's stop is raised but that the stop did
// not cause is that failure: a connection refused at once is refused, not stopped.
TEST(Socket, ARefusalWhileTheStopIsRaisedIsTheRefusal)
{
    // Creating and closing a server is a way to get a port number that was free a moment ago.
    Socket unused;
    unused.CreateServer(0, true);
    const int port = PortOf(unused);
    unused.Close(); // nobody listens on the port any more

    MTUtils::StopRequest stop;
    // Puts the stop in force for this thread until the end of the test. It is declared after the
    // stop, so it is destroyed first and does not refer to a dead object.
    MTUtils::StopRequest::Scope scope(&stop);
    // Raised before Connect, so the stop is already visible when the refusal arrives and the two
    // could be confused.
    stop.Raise();
    Socket client;
    KXSocketException error = Caught<KXSocketException>([&] { client.Connect("127.0.0.1", port); });
    EXPECT_STREQ(error.what(), ("Connect to 127.0.0.1:" + std::to_string(port) + " failed").c_str());
    EXPECT_EQ(error.GetErrorCode(), MBEDTLS_ERR_NET_CONNECT_FAILED);
    EXPECT_FALSE(error.EndedByStop());
}

TEST(Socket, ConnectFailures)
{
    Socket unused;
    unused.CreateServer(0, true);
    const int port = PortOf(unused);
    unused.Close(); // nobody listens on the port any more

    Socket client;
    KXSocketException error = Caught<KXSocketException>([&] { client.Connect("127.0.0.1", port); });
    EXPECT_STREQ(error.what(), ("Connect to 127.0.0.1:" + std::to_string(port) + " failed").c_str());
    EXPECT_EQ(error.GetErrorCode(), MBEDTLS_ERR_NET_CONNECT_FAILED);
    EXPECT_NE(error.GetError().find(L"NET - "), std::wstring::npos) << "mbed TLS's text for the code";
    // A failed Connect does not go back to EInitial. The socket is spent, and another attempt
    // needs a new Socket, as the next call shows.
    EXPECT_EQ(client.GetState(), Socket::EConnecting);

    // The second call is rejected for its state before the network is involved, hence a different
    // text and code for the same address.
    KXIOException again = Caught<KXIOException>([&] { client.Connect("127.0.0.1", port); });
    EXPECT_STREQ(again.what(), "Socket is not in initial state");
    EXPECT_EQ(again.GetErrorCode(), 21);
}

TEST(Socket, ConnectEndsAfterItsTimeOut)
{
    // A listener that accepts nothing takes a few connections into its queue and
    // then drops further attempts, which wait until their time-out.
    RawListener listener;
    ASSERT_TRUE(listener.Listening());

    // Keeps the connections that got through open for the whole test, while the listener's queue
    // fills up.
    std::vector<std::unique_ptr<Socket>> queued;
    bool timedOut = false;
    // At most 16 attempts, in case the system never refuses to queue; the test is then skipped,
    // not failed.
    while (!timedOut && queued.size() < 16) {
        auto client = std::make_unique<Socket>();
        // Set before Connect because it limits the attempt itself; the waiting round costs about
        // 300 ms.
        client->SetTimeout(300);
        try {
            client->Connect("127.0.0.1", listener.Port());
            queued.push_back(std::move(client));
        } catch (const KXSocketException& error) {
            EXPECT_EQ(error.GetErrorCode(), MBEDTLS_ERR_SSL_TIMEOUT);
            EXPECT_FALSE(error.CausedByPeer()) << "a server that takes no connection is no client that went away";
            timedOut = true;
        }
    }
    if (!timedOut)
        GTEST_SKIP() << "this system queues every connection";
}

// A send that the peer takes nothing of ends after its time-out with the same
// code on either side; only on a connection this side accepted is that a client
// that went away. On a connection this side opened the server failed it.
TEST(Socket, SendEndsAfterItsTimeOutWhenThePeerReadsNothing)
{
    struct Case {
        const char* side;
        bool accepted;
    };
    const Case cases[] = {{"the accepted side", true}, {"the side that connected", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        Socket server;
        server.CreateServer(0, true);
        Connection connection = ConnectTo(server);
        // The peer's end is left alone and never reads, so its receive window fills and the sender
        // gets stuck.
        Socket& sender = c.accepted ? *connection.accepted : *connection.client;
        sender.SetTimeout(200);
        // The first sends can succeed, as the system buffers data for both ends. Up to 512 chunks
        // of 1 MiB are offered, and the loop stops at the first failure.
        std::vector<char> chunk(1 << 20, 'z');
        bool failed = false;
        for (int i = 0; i < 512 && !failed; ++i) {
            try {
                sender.Send(chunk.data(), chunk.size());
            } catch (const KXSocketException& error) {
                failed = true;
                EXPECT_STREQ(error.what(), "Send failed");
                EXPECT_EQ(error.GetErrorCode(), MBEDTLS_ERR_SSL_TIMEOUT);
                // The error code is the same in both rounds; what decides is whether the socket
                // came from Accept.
                EXPECT_EQ(error.CausedByPeer(), c.accepted);
            }
        }
        EXPECT_TRUE(failed);
        // A timed-out send may have passed on part of its chunk, so the stream cannot be continued
        // and the socket is closed.
        EXPECT_TRUE(sender.IsClosed());
    }
}

TEST(Socket, SendFailuresSayWhetherThePeerCausedThem)
{
    Socket server;
    server.CreateServer(0, true);
    PendingAccept pending(server);
    RawClient peer(AF_INET, PortOf(server));
    ASSERT_TRUE(peer.Connected());
    std::unique_ptr<Socket> accepted = pending.Take();
    peer.Reset();
    std::vector<char> chunk(1 << 16, 'r');
    bool causedByPeer = false;
    // A send may still be taken before the reset is noticed, so the loop goes on until a failure
    // has closed the socket, for at most 64 chunks of 64 KiB.
    for (int i = 0; i < 64 && !accepted->IsClosed(); ++i) {
        try {
            accepted->Send(chunk.data(), chunk.size());
        } catch (const KXSocketException& error) {
            causedByPeer = error.CausedByPeer();
            EXPECT_EQ(error.GetErrorCode(), MBEDTLS_ERR_NET_CONN_RESET);
        }
    }
    EXPECT_TRUE(causedByPeer) << "a peer that reset the connection";
    try {
        // The socket was closed by the failure above, so this send fails on this side's state and
        // must not be blamed on the peer.
        accepted->Send("x", 1);
        ADD_FAILURE() << "a send on a closed socket";
    } catch (const KXSocketException& error) {
        EXPECT_FALSE(error.CausedByPeer()) << "a send on a socket this side closed";
        // The static form looks at more than the code: the same reset code in a plain KXException
        // does not count as a peer that went away.
        EXPECT_FALSE(KXSocketException::CausedByPeer(KXException(MBEDTLS_ERR_NET_CONN_RESET, "not a socket's")));
    }
}

TEST(Socket, CallsInTheWrongState)
{
    char buffer[8];
    Socket fresh;
    // Accept, Send and Receive report a wrong state as a KXSocketException, whereas the TLS calls
    // below raise a KXIOException with code 0. Code that catches just one of the two types depends
    // on this split.
    EXPECT_STREQ(Caught<KXSocketException>([&] { fresh.Accept(); }).what(), "Socket is not running server");
    EXPECT_STREQ(Caught<KXSocketException>([&] { fresh.Send("x", 1); }).what(), "Send, socket is in invalid state");
    EXPECT_STREQ(Caught<KXSocketException>([&] { fresh.Receive(buffer, sizeof(buffer), 0); }).what(),
        "Receive, socket is in invalid state");
    ExpectStateError([&] { fresh.PerformSSLHandshake("localhost"); }, "Socket is not connected client");
    ExpectStateError([&] { fresh.GetVerificationInfo(buffer, sizeof(buffer)); }, "Socket is not connected and secured");

    Socket server;
    server.CreateServer(0, true);
    EXPECT_STREQ(Caught<KXSocketException>([&] { server.CreateServer(0, true); }).what(), "Socket is already used.");
    EXPECT_STREQ(Caught<KXSocketException>([&] { server.Send("x", 1); }).what(), "Send, socket is in invalid state");
    Connection connection = ConnectTo(server);
    EXPECT_STREQ(Caught<KXSocketException>([&] { connection.client->Accept(); }).what(), "Socket is not running server");
}

// TLS with certificates made for the test and trusted through the extra CA file.
class SecureSocket : public testing::Test {
protected:
    // Runs once before the first test of the suite; the tests only read these objects, so sharing
    // them does not tie one test to another.
    static void SetUpTestSuite()
    {
        authority = new korvex::test::TestCertificateAuthority("Korvex Test CA");
        stranger = new korvex::test::TestCertificateAuthority("Unknown CA");
        // Lists every host the tests connect to, since the name given to PerformSSLHandshake is
        // compared with the certificate's names.
        good = new korvex::test::TestCredentials(authority->IssueServer("localhost", {"localhost", "127.0.0.1", "::1"}));
        // Each bad certificate has a single defect. This one is signed by the trusted authority
        // but bears another name; the next has the right names but an unknown signer.
        wrongName = new korvex::test::TestCredentials(authority->IssueServer("otherhost", {"otherhost"}));
        untrusted = new korvex::test::TestCredentials(stranger->IssueServer("localhost", {"localhost", "127.0.0.1"}));
    }

    static void TearDownTestSuite()
    {
        delete untrusted;
        delete wrongName;
        delete good;
        delete stranger;
        delete authority;
    }

    // The order counts: the file and the variable must be in place before Cleanup drops the cached
    // client configuration, because the next handshake reads the trust anchors again.
    void SetUp() override
    {
        korvex::test::WriteFile(m_folder / "ca.pem", authority->CertificatePem());
        m_trust = std::make_unique<korvex::test::ScopedEnvironment>(Platform::ExtraCaFileVariable, (m_folder / "ca.pem").string());
        Socket::Cleanup();
    }

    void TearDown() override
    {
        // The variable goes first and the cache second, so a configuration that trusts this test's
        // CA is not left for whatever runs next.
        m_trust.reset();
        Socket::Cleanup();
    }

    // A TLS server on 127.0.0.1 (or every address) with the credentials; the PEM
    // texts are handed over without their terminating NUL.
    static void StartServer(Socket& server, const korvex::test::TestCredentials& credentials, bool localOnly = true)
    {
        // Passes certificate, chain and key as pointer and length; the authority's own certificate
        // serves as the chain.
        server.CreateSecureServer(0, localOnly, credentials.certificatePem.data(), static_cast<int>(credentials.certificatePem.size()),
            authority->CertificatePem().data(), static_cast<int>(authority->CertificatePem().size()), credentials.keyPem.data(),
            static_cast<int>(credentials.keyPem.size()));
    }

    // Connects and shakes hands as client while the accepted side echoes one chunk
    // on its own thread; afterHandshake runs between the handshake and the echo.
    static void HandshakeAndEcho(Socket& server, const char* host, const std::function<void()>& afterHandshake = {})
    {
        PendingAccept pending(server);
        Socket client;
        client.Connect(host, PortOf(server));
        std::unique_ptr<Socket> accepted = pending.Take();
        // ESecureConnected already holds before a single TLS byte was exchanged. On an accepted
        // socket this state tells the kind of connection, not that the handshake is done.
        EXPECT_EQ(accepted->GetState(), Socket::ESecureConnected);
        Socket& peer = *accepted;
        // Receive first carries out the server's half of the handshake and then waits for the
        // data. It needs its own thread, because client and server each wait for the other's
        // messages.
        SideTask<int64_t> echo(peer, [&peer] {
            char buffer[64];
            int64_t count = peer.Receive(buffer, sizeof(buffer), 10000);
            if (count > 0)
                peer.Send(buffer, static_cast<size_t>(count));
            return count;
        });
        client.PerformSSLHandshake(host);
        if (afterHandshake)
            afterHandshake();
        EXPECT_EQ(client.GetState(), Socket::ESecureConnected) << host;
        // Starts with text in it, so the empty string expected below must have been written by
        // GetVerificationInfo; 0 with no text means that verification found nothing to report.
        char info[256] = "stale";
        EXPECT_EQ(client.GetVerificationInfo(info, sizeof(info)), 0);
        EXPECT_STREQ(info, "");
        client.Send("ping", 4);
        EXPECT_EQ(ReceiveExactly(client, 4), "ping") << host;
        // Taken last, once the client has its answer; a failure on the server's thread is thrown
        // here.
        EXPECT_EQ(echo.Get(), 4);
    }

    // Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite and null outside
    // that span.
    static korvex::test::TestCertificateAuthority* authority;
    static korvex::test::TestCertificateAuthority* stranger;
    static korvex::test::TestCredentials* good;
    static korvex::test::TestCredentials* wrongName;
    static korvex::test::TestCredentials* untrusted;

    korvex::test::TempDir m_folder;
    std::unique_ptr<korvex::test::ScopedEnvironment> m_trust;
};

korvex::test::TestCertificateAuthority* SecureSocket::authority = nullptr;
korvex::test::TestCertificateAuthority* SecureSocket::stranger = nullptr;
korvex::test::TestCredentials* SecureSocket::good = nullptr;
korvex::test::TestCredentials* SecureSocket::wrongName = nullptr;
korvex::test::TestCredentials* SecureSocket::untrusted = nullptr;

TEST_F(SecureSocket, HandshakeWithTheNamesOfTheCertificate)
{
    Socket server;
    StartServer(server, *good);
    EXPECT_EQ(server.GetState(), Socket::ESecureListening);
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        if (host == "localhost" && !korvex::test::LocalhostResolves())
            GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
        HandshakeAndEcho(server, host.c_str());
    }
}

TEST_F(SecureSocket, HandshakeOverIPv6Loopback)
{
    if (!HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback here";
    Socket server;
    StartServer(server, *good, false);
    HandshakeAndEcho(server, "::1");
}

TEST_F(SecureSocket, PemWithItsTerminatingNulIsReadToo)
{
    if (!korvex::test::LocalhostResolves())
        GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
    Socket server;
    // The lengths include the NUL, in contrast to StartServer. The chain is null with length 0,
    // which is enough here because the authority the client trusts signed the certificate
    // directly.
    server.CreateSecureServer(0, true, good->certificatePem.c_str(), static_cast<int>(good->certificatePem.size() + 1), nullptr, 0,
        good->keyPem.c_str(), static_cast<int>(good->keyPem.size() + 1));
    HandshakeAndEcho(server, "localhost");
}

TEST_F(SecureSocket, VerificationFailures)
{
    struct Case {
        const char* label;
        const korvex::test::TestCredentials* credentials;
        uint32_t flag;
        const char* text;
    };
    const Case cases[] = {
        {"unknown CA", untrusted, MBEDTLS_X509_BADCERT_NOT_TRUSTED, "The certificate is not correctly signed by the trusted CA"},
        {"wrong name", wrongName, MBEDTLS_X509_BADCERT_CN_MISMATCH, "The certificate Common Name (CN) does not match with the expected CN"},
    };
    for (const Case& c : cases) {
        Socket server;
        StartServer(server, *c.credentials);
        PendingAccept pending(server);
        Socket client;
        client.Connect("127.0.0.1", PortOf(server));
        std::unique_ptr<Socket> accepted = pending.Take();
        // The server's half of the handshake runs inside this Receive, so the client's rejection
        // surfaces there as an exception; its text is handed back for comparison.
        SideTask<std::string> serverSide(*accepted, [&] {
            char buffer[8];
            try {
                accepted->Receive(buffer, sizeof(buffer), 10000);
            } catch (const KXSocketException& error) {
                return std::string(error.what());
            }
            return std::string("no failure");
        });

        KXSocketException error = Caught<KXSocketException>([&] { client.PerformSSLHandshake("127.0.0.1"); });
        std::string message = error.what();
        // rfind with position 0 can match at the start alone, so this tests for a prefix.
        EXPECT_EQ(message.rfind("mbedtls verification failed: ", 0), 0u) << c.label << ": " << message;
        EXPECT_NE(message.find(c.text), std::string::npos) << c.label << ": " << message;
        EXPECT_LE(message.size(), 511u);
        // For a failed verification the error code carries the X.509 flags, not a negative mbed
        // TLS code. One bit is tested, as several may be set together.
        EXPECT_NE(static_cast<uint32_t>(error.GetErrorCode()) & c.flag, 0u) << c.label;
        EXPECT_EQ(client.GetState(), Socket::EFailed) << c.label;
        // Closed before the server's result is awaited, so that side cannot sit in its handshake
        // waiting for more from the client.
        client.Close();
        EXPECT_EQ(serverSide.Get(), "Accepted client handshake failed") << c.label;
        EXPECT_EQ(accepted->GetState(), Socket::EFailed);
    }
}

TEST_F(SecureSocket, TrustComesOnlyFromTheConfiguredFiles)
{
    if (!korvex::test::LocalhostResolves())
        GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
    Socket server;
    StartServer(server, *good);
    // Unsets the variable that SetUp had set. The Cleanup that follows is needed as well, or a
    // configuration made earlier could still hold the test's CA.
    korvex::test::ScopedEnvironment noExtra(Platform::ExtraCaFileVariable, std::nullopt);
    Socket::Cleanup();
    Connection connection = ConnectTo(server, "localhost");
    Socket& client = *connection.client;
    std::unique_ptr<Socket>& accepted = connection.accepted;
    // The server's handshake is expected to fail once the client rejects the certificate; the
    // exception is swallowed because the client's error is what is being checked.
    SideTask<void> serverSide(*accepted, [&] {
        char buffer[8];
        try {
            accepted->Receive(buffer, sizeof(buffer), 10000);
        } catch (const KXSocketException&) {
        }
    });
    KXSocketException error = Caught<KXSocketException>([&] { client.PerformSSLHandshake("localhost"); });
    EXPECT_NE(std::string(error.what()).find("not correctly signed by the trusted CA"), std::string::npos) << error.what();
    client.Close();
    serverSide.Get();
}

TEST_F(SecureSocket, ClientsOnSeveralThreadsAtOnce)
{
    // The first connections race to make the client configuration they share.
    constexpr int Clients = 4;
    // One server for each client, so every thread has its own port and its own Accept, and the
    // client configuration is what they share.
    std::vector<std::unique_ptr<Socket>> servers;
    for (int i = 0; i < Clients; ++i) {
        servers.push_back(std::make_unique<Socket>());
        StartServer(*servers.back(), *good);
    }
    std::vector<std::thread> clients;
    for (const auto& server : servers)
        clients.emplace_back([&server] { HandshakeAndEcho(*server, "localhost"); });
    for (std::thread& client : clients)
        client.join();
}

TEST_F(SecureSocket, OpenConnectionOutlivesCleanup)
{
    Socket server;
    StartServer(server, *good);
    // The hook runs between handshake and echo, so "ping" travels after the shared configuration
    // was dropped; an open connection must therefore keep alive what it uses.
    HandshakeAndEcho(server, "localhost", [] { Socket::Cleanup(); });
    // The next connection reads the trusted certificates again.
    HandshakeAndEcho(server, "localhost");
}

// Trust anchors that a raised stop cut short are not kept: a connection made
// once the stop is lowered reads them again and verifies. The test's CA lies past
// the first 64 KiB of its file, beyond what a stopped read gets through.
TEST_F(SecureSocket, AnchorsReadUnderARaisedStopAreReadAgain)
{
    // 100 KiB of filler, or 102400 bytes, puts the certificate well past the first 65536. SetUp
    // has already emptied the cache, so the changed file is what the next handshake reads.
    korvex::test::WriteFile(m_folder / "ca.pem", std::string(100 * 1024, '#') + "\n" + authority->CertificatePem());
    Socket server;
    StartServer(server, *good);
    {
        // Lives in an inner block, so the stop no longer applies to this thread when the second
        // handshake begins.
        MTUtils::StopRequest stop;
        MTUtils::StopRequest::Scope scope(&stop);
        PendingAccept pending(server);
        Socket client;
        client.Connect("127.0.0.1", PortOf(server));
        std::unique_ptr<Socket> accepted = pending.Take();
        // Raised after connecting and accepting, so the handshake with its reading of the anchors
        // is the step it hits.
        stop.Raise();
        EXPECT_THROW(client.PerformSSLHandshake("127.0.0.1"), KXSocketException);
    }
    HandshakeAndEcho(server, "127.0.0.1");
}

TEST_F(SecureSocket, ReceiveTimeOutLeavesTheConnectionUsable)
{
    if (!korvex::test::LocalhostResolves())
        GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
    Socket server;
    StartServer(server, *good);
    Connection connection = ConnectTo(server, "localhost");
    Socket& client = *connection.client;
    std::unique_ptr<Socket>& accepted = connection.accepted;
    // The first Receive completes the handshake and then waits for "question"; nothing is sent
    // before that, which gives the client its quiet period.
    SideTask<int64_t> serverSide(*accepted, [&] {
        char buffer[16];
        int64_t first = accepted->Receive(buffer, sizeof(buffer), 10000);
        accepted->Send("answer", 6);
        return first;
    });
    client.PerformSSLHandshake("localhost");
    char buffer[16] = "stale";
    // The server waits for our first bytes, so nothing comes within 100 ms.
    EXPECT_EQ(client.Receive(buffer, sizeof(buffer), 100), -2);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(client.GetState(), Socket::ESecureConnected);
    client.Send("question", 8);
    // Returns after the server has sent its answer, so the client's last Receive finds it on the
    // way or already there.
    EXPECT_EQ(serverSide.Get(), 8);
    EXPECT_EQ(client.Receive(buffer, sizeof(buffer), 10000), 6);
    EXPECT_STREQ(buffer, "answer");
}

TEST_F(SecureSocket, PeerEndGivesZeroAndClosesTheConnection)
{
    if (!korvex::test::LocalhostResolves())
        GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
    Socket server;
    StartServer(server, *good);
    Connection connection = ConnectTo(server, "localhost");
    Socket& client = *connection.client;
    std::unique_ptr<Socket>& accepted = connection.accepted;
    SideTask<void> serverSide(*accepted, [&] {
        char buffer[16];
        accepted->Receive(buffer, sizeof(buffer), 10000);
        accepted->Close();
    });
    client.PerformSSLHandshake("localhost");
    client.Send("bye", 3);
    // Waits until the server has read "bye" and closed, so the next Receive meets the end of the
    // connection.
    serverSide.Get();
    char buffer[16];
    EXPECT_EQ(client.Receive(buffer, sizeof(buffer), 10000), 0);
    EXPECT_TRUE(client.IsClosed());
}

TEST_F(SecureSocket, LargeTransfersArriveWhole)
{
    if (!korvex::test::LocalhostResolves())
        GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
    Socket server;
    StartServer(server, *good);
    Connection connection = ConnectTo(server, "localhost");
    Socket& client = *connection.client;
    std::unique_ptr<Socket>& accepted = connection.accepted;
    // A TLS record carries at most 16384 bytes, so 1 MiB and 5 bytes need at least 65 records,
    // which the receiver has to put together again.
    std::string data(1024 * 1024 + 5, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 3);
    // Must be running before the client's handshake, since the first Receive in ReceiveExactly
    // performs the server's half.
    SideTask<std::string> serverSide(*accepted, [&] { return ReceiveExactly(*accepted, data.size()); });
    client.PerformSSLHandshake("localhost");
    client.GetOutputStream().Write(data.data(), data.size());
    EXPECT_EQ(serverSide.Get(), data);
}

TEST_F(SecureSocket, SilentClientDoesNotHoldUpTheNextHandshake)
{
    if (!korvex::test::LocalhostResolves())
        GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
    Socket server;
    StartServer(server, *good);
    PendingAccept firstAccept(server);
    RawClient silent(AF_INET, PortOf(server));
    ASSERT_TRUE(silent.Connected());
    // Accept returns although the client has sent nothing, because the handshake is left to the
    // accepted socket's first Receive.
    std::unique_ptr<Socket> silentConnection = firstAccept.Take();

    // The accepting thread is free at once: the second client is accepted and
    // served while the first one still has not said a word.
    HandshakeAndEcho(server, "localhost");

    // The silent connection's own handshake ends after its time-out.
    silentConnection->SetTimeout(200);
    char buffer[8];
    // The 0 would let Receive wait for data without limit, but the handshake inside it is bound by
    // SetTimeout and gives up after about 200 ms.
    KXSocketException error = Caught<KXSocketException>([&] { silentConnection->Receive(buffer, sizeof(buffer), 0); });
    EXPECT_STREQ(error.what(), "Accepted client handshake failed");
    EXPECT_EQ(error.GetErrorCode(), MBEDTLS_ERR_SSL_TIMEOUT);
    EXPECT_TRUE(error.CausedByPeer()) << "a client that says nothing";
    EXPECT_EQ(silentConnection->GetState(), Socket::EFailed);
}

// The handshake of a connection this side opened fails with the codes of a
// client that went away, a time-out or a reset; yet it is the server that failed
// it: a server that never answers the hello, one that resets the connection.
TEST_F(SecureSocket, AServerThatFailsTheHandshakeIsNoClientThatWentAway)
{
    struct Case {
        const char* server;
        bool reset;
        int code;
    };
    const Case cases[] = {
        {"a server that never answers", false, MBEDTLS_ERR_SSL_TIMEOUT},
        {"a server that resets the connection", true, MBEDTLS_ERR_NET_CONN_RESET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        RawListener listener;
        ASSERT_TRUE(listener.Listening());
        Socket client;
        // Set before Connect; it also limits the wait for the server's reply in the handshake, so
        // the silent case ends after about 300 ms.
        client.SetTimeout(300);
        client.Connect("127.0.0.1", listener.Port());
        // The connection is accepted as a bare descriptor and no TLS is spoken on it; the
        // descriptor is also what Reset needs.
        const int accepted = listener.Accept();
        ASSERT_GE(accepted, 0);
        // The reset comes before the handshake starts, so the client runs into it while exchanging
        // its first messages.
        if (c.reset)
            listener.Reset(accepted);
        KXSocketException error = Caught<KXSocketException>([&] { client.PerformSSLHandshake("localhost"); });
        EXPECT_STREQ(error.what(), "mbedtls handshake failed");
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_FALSE(error.CausedByPeer());
        // The static and the member form have to agree, since callers may hold the error as either
        // type.
        EXPECT_FALSE(KXSocketException::CausedByPeer(error));
    }
}

TEST_F(SecureSocket, ServerCredentialFailures)
{
    // Has the PEM markers but no valid base64 between them, so the parser finds a block and fails
    // on its content. It contains no key either, so it serves as a bad key as well.
    const std::string garbage = "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n";
    struct Case {
        const std::string* certificate;
        const std::string* chain;
        const std::string* key;
        const char* message;
    };
    // Each row spoils one input and leaves the others good, so the message shows which of the
    // three was rejected.
    const Case cases[] = {
        {&garbage, nullptr, &good->keyPem, "failed to parse server cert mbedtls_x509_crt_parse"},
        {&good->certificatePem, &garbage, &good->keyPem, "failed to parse server pem cert mbedtls_x509_crt_parse"},
        {&good->certificatePem, nullptr, &garbage, "failed to parse server key mbedtls_pk_parse_key"},
    };
    for (const Case& c : cases) {
        Socket server;
        KXSocketException error = Caught<KXSocketException>([&] {
            // A row without a chain passes null with length 0, which is accepted as no chain, so
            // the key row gets as far as the key.
            server.CreateSecureServer(0, true, c.certificate->data(), static_cast<int>(c.certificate->size()),
                c.chain ? c.chain->data() : nullptr, c.chain ? static_cast<int>(c.chain->size()) : 0, c.key->data(),
                static_cast<int>(c.key->size()));
        });
        EXPECT_STREQ(error.what(), c.message);
        // Parsing failures pass on mbed TLS's own code, which is negative, unlike the 0 of the
        // state checks.
        EXPECT_LT(error.GetErrorCode(), 0);
    }
}
