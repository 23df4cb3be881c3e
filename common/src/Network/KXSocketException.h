#pragma once
// A failure of the network or TLS layer. The code is mbed TLS's (negative) error
// code, a system error number, or 0 where the message alone tells.
#include <string>

#include "Diagnostics/exceptions.h"
#include "Library/DLLExport.h"

namespace Network {

class DLLExport KXSocketException : public KXIOException {
public:
    KXSocketException(int code, const std::string& message);
    KXSocketException(int code, const char* message);
    KXSocketException(const KXSocketException& other);
    ~KXSocketException() override;

    // mbed TLS's text for the code.
    std::wstring GetError() const override;

    // Whether the peer brought the failure about: it closed or reset the
    // connection, or took in nothing of a send until the send's time-out passed.
    bool CausedByPeer() const;
    // The same for any exception: only a socket failure can be the peer's doing.
    static bool CausedByPeer(const std::exception& exception);
};

} // namespace Network
