/*
 * Forwards stream reads to a borrowed socket's Receive, where a time-out of 0 means no limit;
 * Close leaves the socket open, as the stream does not own it.
 */
#include "Network/SocketInputStream.h"

#include "Network/Socket.h"

namespace Network {

SocketInputStream::SocketInputStream(Socket* socket) : m_socket(socket)
{
}

int64_t SocketInputStream::Read(void* buffer, size_t size)
{
    return m_socket->Receive(static_cast<char*>(buffer), size, 0);
}

int64_t SocketInputStream::ReadTimeout(void* buffer, size_t size, int timeoutMs)
{
    return m_socket->Receive(static_cast<char*>(buffer), size, timeoutMs);
}

void SocketInputStream::Close()
{
}

int64_t SocketInputStream::Available()
{
    return 0;
}

} // namespace Network
