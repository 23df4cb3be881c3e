/*
 * Passes each write straight to a borrowed socket's Send, so Flush has nothing to push out and
 * Close leaves the socket open.
 */
#include "Network/SocketOutputStream.h"

#include "Network/Socket.h"

namespace Network {

SocketOutputStream::SocketOutputStream(Socket* socket) : m_socket(socket)
{
}

void SocketOutputStream::Write(const char* data, size_t size)
{
    m_socket->Send(data, size);
}

void SocketOutputStream::Close()
{
}

void SocketOutputStream::Flush()
{
}

void SocketOutputStream::PutByte(int value)
{
    const char byte = static_cast<char>(value & 0xFF);
    m_socket->Send(&byte, 1);
}

} // namespace Network
