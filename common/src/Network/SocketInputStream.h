#pragma once
// The receiving side of a socket as a byte stream. Read waits without limit;
// ReadTimeout waits at most the given time (-2 when it passed). Both answer 0 once
// the connection has ended.
#include "Library/DLLExport.h"
#include "Streams/InputStream.h"

namespace Network {

class Socket;

class DLLExport SocketInputStream : public InputStream {
public:
    explicit SocketInputStream(Socket* socket);
    int64_t Read(void* buffer, size_t size) override;
    int64_t ReadTimeout(void* buffer, size_t size, int timeoutMs) override;
    void Close() override;
    int64_t Available() override;

private:
    Socket* m_socket;
};

} // namespace Network
