#pragma once
// A failure of the network or TLS layer. The code is mbed TLS's (negative) error
// code, a system error number, or 0 where the message alone tells. A failure of
// a connection that the stop ended carries the stop's mark (MTUtils::StopMark).
#include <string>

#include "Diagnostics/exceptions.h"
#include "Library/DLLExport.h"
#include "MTUtils/StopMark.h"

namespace Network {

class DLLExport KXSocketException : public KXIOException, public MTUtils::StopMark {
public:
    // Which connection failed, as the socket tells it when it throws.
    enum Connection : int {
        // One that a client opened to this process (or no connection: a
        // listening socket's failure).
        EIncoming = 0,
        // One that this process opened to another server (Socket::Connect).
        EOutgoing = 1,
        // One that this process opened, whose wait the stop request of the
        // thread that waited on it ended.
        EOutgoingStopped = 2,
    };

    KXSocketException(int code, const std::string& message, Connection connection = EIncoming);
    KXSocketException(int code, const char* message, Connection connection = EIncoming);
    KXSocketException(const KXSocketException& other);
    ~KXSocketException() override;

    // mbed TLS's text for the code.
    std::wstring GetError() const override;

    // Whether a client brought the failure about: on a connection it opened to
    // this process, it closed or reset it, or took in nothing of a send until the
    // send's time-out passed. The same codes on a connection this process opened
    // (a connect or TLS handshake that timed out, a reset by the server) are the
    // other server's failure, an error of whoever opened the connection.
    bool CausedByPeer() const;
    // Whether this process's own stop ended the failed connection (one it opened).
    bool EndedByStop() const override { return m_connection == EOutgoingStopped; }
    // The same for any exception: only a socket failure can be either.
    static bool CausedByPeer(const std::exception& exception);
    static bool EndedByStop(const std::exception& exception);

private:
    Connection m_connection;
};

} // namespace Network
