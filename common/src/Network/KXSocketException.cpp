/*
 * Turns network and TLS error codes into readable text and sorts failures by who caused them. The
 * connection kind stored at construction decides that together with the code, so the throwing side
 * must pass the right kind.
 */
#include "Network/KXSocketException.h"

#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>

#include "Library/utils.h"

namespace Network {

[[gnu::noinline]] KXSocketException::KXSocketException(int code, const std::string& message, Connection connection)
    : KXIOException(code, message.c_str())
    , m_connection(connection)
{
}

[[gnu::noinline]] KXSocketException::KXSocketException(int code, const char* message, Connection connection)
    : KXIOException(code, message)
    , m_connection(connection)
{
}

KXSocketException::KXSocketException(const KXSocketException& other) = default;
KXSocketException::~KXSocketException() = default;

std::wstring KXSocketException::GetError() const
{
    char text[1024];
    // mbedtls_strerror cuts the text to the buffer's size and terminates it, so the conversion
    // below can read it as a C string.
    mbedtls_strerror(GetErrorCode(), text, sizeof(text));
    return CUtils::StringUTF8ToWstring(text);
}

bool KXSocketException::CausedByPeer() const
{
    const int code = GetErrorCode();
    // A reset with EIncoming gives true; the same code with EOutgoing gives false.
    return m_connection == EIncoming
        && (code == MBEDTLS_ERR_NET_CONN_RESET || code == MBEDTLS_ERR_SSL_TIMEOUT || code == MBEDTLS_ERR_SSL_CONN_EOF);
}

bool KXSocketException::CausedByPeer(const std::exception& exception)
{
    // The pointer form of dynamic_cast yields null for other exception types instead of throwing.
    const auto* failure = dynamic_cast<const KXSocketException*>(&exception);
    return failure != nullptr && failure->CausedByPeer();
}

bool KXSocketException::EndedByStop(const std::exception& exception)
{
    const auto* failure = dynamic_cast<const KXSocketException*>(&exception);
    return failure != nullptr && failure->EndedByStop();
}

} // namespace Network
