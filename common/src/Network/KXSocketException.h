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
};

} // namespace Network
