#pragma once
// The HTTP/1.1 message input stream: reads one message head from a connection,
// then its body, delimited by Content-Length or by the chunked transfer coding.
// Bytes received beyond the end of a message stay buffered for the next message
// on the same connection. A response that announces neither (and whose status
// and request method allow a body) has a body that runs until the connection
// ends; such a connection carries no further message.
//
// Messages from untrusted peers can be bounded: a cap on the size of the head, a
// cap on the size of the body, a deadline for the whole message counted from its
// first byte, and a deadline for the head alone counted from the start of the
// wait for it. After a failure, GetFailureStatus tells which HTTP status
// describes it (400, 408, 413, 431; 0 for a connection that is simply gone).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Library/DLLExport.h"
#include "Network/HTTPHeaders.h"
#include "Streams/InputStream.h"

class DLLExport HTTPInputStream : public InputStream {
public:
    // Bytes handed to one receive of the source: a small block on the stack first
    // (most messages are small, and a large block made and freed for each response
    // of a client costs the heap more than reading it), a large one kept by the
    // stream from the first receive that fills the small one.
    static constexpr size_t FirstReceiveBlockSize = 16384;
    static constexpr size_t ReceiveBlockSize = 65536;

    // The source is borrowed. `method` is that of the request a response answers
    // (empty when reading requests); "HEAD" and "CONNECT" change the body rules.
    // Only a stream that reads responses delimits a body by the connection's end.
    HTTPInputStream(InputStream* source, const std::string& method);
    ~HTTPInputStream() override;
    HTTPInputStream(const HTTPInputStream&) = delete;
    HTTPInputStream& operator=(const HTTPInputStream&) = delete;

    // The body: waits until it can deliver `size` bytes or the rest of the body (of
    // the chunk, in chunked mode); -1 at the end of the body.
    int64_t Read(void* buffer, size_t size) override;
    void Close() override;
    int64_t Available() override;
    // Forgets the head; buffered bytes stay for the next message.
    void Reset() override;
    // Reads the next head.
    virtual HTTPHeaders& ReadHeaders();

    // Milliseconds each receive may wait (0: without limit).
    void SetTimeout(int milliseconds) { m_timeout = milliseconds; }
    int GetTimeout() const { return m_timeout; }

    // Bounds for messages (0: none, the default).
    void SetMaxHeadSize(size_t bytes) { m_maxHeadSize = bytes; }
    void SetMaxBodySize(long long bytes) { m_maxBodySize = bytes; }
    long long GetMaxBodySize() const { return m_maxBodySize; }
    // Milliseconds within which a message must be complete, from its first byte.
    void SetMessageTimeout(int milliseconds) { m_messageTimeout = milliseconds; }
    // Milliseconds within which each head must be whole, from the moment
    // ReadHeaders starts to wait for it (0: none); the body is not bound by it.
    void SetHeadTimeout(int milliseconds) { m_headTimeout = milliseconds; }
    // Moves the present message's deadline later by the time it waited for
    // something other than its peer (room for its body), which its peer is not
    // to be blamed for.
    void PostponeDeadline(std::chrono::steady_clock::duration waited);
    // Bounds the responses of a remote server as the local server bounds the
    // requests it takes: a head no larger than the server's head limit, whole
    // within timeoutMs (0: no deadline), each receive waiting up to timeoutMs.
    void BoundResponseHead(int timeoutMs);

    // Waits up to timeoutMs for the first byte of the next message: true when one
    // is there; false when the time passed; throws when the connection ended.
    bool WaitForMessage(int timeoutMs);
    // Receives what arrives of the next request head within timeoutMs: true when
    // ReadHeaders can go on without waiting for the peer (the head is whole, or it
    // has failed already: too large, malformed, past its deadline, cut off);
    // false while more of it is due. The message deadline counts from the head's
    // first byte, also when the head arrives over several calls.
    bool ReceiveHead(int timeoutMs);
    // When the head that has begun to arrive must be whole; nullopt when no head
    // has begun or messages have no deadline.
    std::optional<std::chrono::steady_clock::time_point> GetHeadDeadline() const;

    // Decides how the body is delimited (reading the head first when there is
    // none); throws as Read does when the head's framing is not acceptable.
    void DecideBody();
    // True when the body has been decided and read to its end.
    bool IsBodyComplete() const;
    // True when the decided body is not empty by its framing: chunked, delimited
    // by the connection's end, or of a Content-Length above 0.
    bool AnnouncesBody() const { return m_bodyMode == EChunked || m_bodyMode == EUntilClose || m_bodyLength > 0; }
    // Bytes of a body delimited by Content-Length still to be read; -1 for a
    // chunked or undecided body.
    long long GetLengthRemaining() const { return m_bodyMode == ELength ? m_remaining : -1; }
    // True when the body of the current message runs until the connection ends,
    // so the connection cannot be used for another message.
    bool IsBodyUntilClose() const { return m_bodyMode == EUntilClose; }
    // Bytes received and not yet handed out.
    size_t GetBufferedSize() const { return m_buffer.size() - m_position; }
    // The status that describes the last failure, 0 when none or the peer left.
    int GetFailureStatus() const { return m_failureStatus; }


private:
    enum BodyMode { EUndecided = 0, ELength = 1, EChunked = 2, EUntilClose = 3 };

    [[noreturn]] void Fail(int status, int code, const char* message);
    // Forgets how the body of the last message was delimited.
    void ResetBody();
    void CheckOpen() const;
    // One receive of the source into the buffer; its result.
    int64_t Receive();
    // One receive of the source into the buffer with that time-out; its result.
    int64_t ReceiveBlock(int timeoutMs);
    int64_t ReceiveInto(char* target, size_t size);
    int ReceiveTimeout();
    void ArmDeadline();
    // Starts the deadline of the head now arriving, once per head.
    void ArmHeadDeadline();
    bool IsDeadlinePassed() const;
    // Whether the pending bytes hold the blank line that ends a head; looks only
    // at the bytes that came after `searched` (and the three before them), and
    // moves `searched` to the end, so that a head that comes in many pieces is
    // searched once in all.
    bool FindHeadEnd(size_t& searched) const;
    // Whether the pending bytes can be handed to ReadHeaders without waiting.
    bool IsHeadReady();
    // One receive of the source for the next head, the head's deadline armed by
    // its first bytes; its result.
    int64_t ReceiveHeadPart(int timeoutMs);
    void Compact();
    const char* Pending() const { return m_buffer.data() + m_position; }
    void Consume(size_t count);
    // Checks the line ends of the head's bytes from `from` to `length`.
    void CheckRequestHead(size_t from, size_t length, bool complete);
    void DecideLength();
    long long ParseContentLength();
    void ReadChunkHeader();
    void ReadTrailer();
    int64_t ReadUntilClose(char* target, size_t size);
    // The position of the next CR LF at or after `from` in the pending bytes.
    size_t FindLineEnd(size_t from, const char* failure);

    InputStream* m_source;
    std::string m_method;
    bool m_closed = false;
    int m_timeout = 0;
    std::unique_ptr<HTTPHeaders> m_headers;
    std::string m_buffer;
    size_t m_position = 0;
    std::unique_ptr<char[]> m_block;
    int m_bodyMode = EUndecided;
    long long m_remaining = 0;
    long long m_bodyLength = 0;
    long long m_bodyRead = 0;
    bool m_bodyEnded = false;
    bool m_expectChunkEnd = false;

    size_t m_maxHeadSize = 0;
    long long m_maxBodySize = 0;
    int m_messageTimeout = 0;
    int m_headTimeout = 0;
    // Set while ReadHeaders waits for a head under the head time-out.
    std::optional<std::chrono::steady_clock::time_point> m_headReadDeadline;
    bool m_deadlineArmed = false;
    // Set while the deadline runs for a head that ReadHeaders has not read yet.
    bool m_headDeadlineArmed = false;
    // How far IsHeadReady has looked through the pending bytes of the next head.
    size_t m_waitSearched = 0;
    size_t m_waitChecked = 0;
    std::chrono::steady_clock::time_point m_deadline;
    int m_failureStatus = 0;
    size_t m_checkedHead = 0;
};
