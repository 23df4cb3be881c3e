#pragma once
// The sending side of a socket as a byte stream; every Write sends at once.
#include "Library/DLLExport.h"
#include "Streams/OutputStream.h"

namespace Network {

class Socket;

class DLLExport SocketOutputStream : public OutputStream {
public:
    explicit SocketOutputStream(Socket* socket);
    void Write(const char* data, size_t size) override;
    void Close() override;
    void Flush() override;
    // Sends one byte (the low 8 bits).
    virtual void PutByte(int value);

private:
    Socket* m_socket;
};

} // namespace Network
