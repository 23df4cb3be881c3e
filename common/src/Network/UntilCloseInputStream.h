#pragma once
// The body of a response that announces neither a length nor the chunked coding:
// it lasts until the server closes the connection. The bytes that the message
// stream received beyond the head come first, then the connection's own.
#include <cstdint>

#include "DLLExport.h"
#include "Streams/InputStream.h"

class HTTPHeaders;
class HTTPInputStream;

class DLLExport UntilCloseInputStream : public InputStream {
public:
    // All are borrowed. `head` is the head that the message stream has just read;
    // it is changed so that the message stream delivers exactly the bytes it
    // holds. timeoutMs bounds each wait for data (0: no limit).
    UntilCloseInputStream(HTTPInputStream& message, HTTPHeaders& head, InputStream& connection, int timeoutMs);

    int64_t Read(void* buffer, size_t size) override;
    bool IsEnded() const { return m_ended; }

private:
    HTTPInputStream& m_message;
    InputStream& m_connection;
    int m_timeoutMs;
    bool m_ended = false;
};
