#include "Network/UntilCloseInputStream.h"

#include <string>

#include "Network/HTTPHeaders.h"
#include "Network/HTTPInputStream.h"
#include "exceptions.h"

namespace {

// A receive that waited out its time-out (socket streams' result).
constexpr int64_t ReceiveTimedOut = -2;

} // namespace

UntilCloseInputStream::UntilCloseInputStream(
    HTTPInputStream& message, HTTPHeaders& head, InputStream& connection, int timeoutMs)
    : m_message(message)
    , m_connection(connection)
    , m_timeoutMs(timeoutMs)
{
    // The message stream hands out what it already received as a body of that
    // length; everything after it comes straight from the connection.
    head.SetHeader("Content-Length", std::to_string(m_message.GetBufferedSize()));
}

int64_t UntilCloseInputStream::Read(void* buffer, size_t size)
{
    if (m_ended)
        return -1;
    if (size == 0)
        return 0;
    if (m_message.GetBufferedSize() > 0) {
        int64_t count = m_message.Read(buffer, size);
        if (count > 0)
            return count;
    }
    int64_t count = m_connection.ReadTimeout(buffer, size, m_timeoutMs);
    if (count == ReceiveTimedOut)
        throw KXIOException(static_cast<int>(ReceiveTimedOut), "Connection closed before response fully received");
    if (count <= 0) {
        m_ended = true;
        return -1;
    }
    return count;
}
