/*
 * Carries an HTTP failure as a status code plus optional response text, from which GetError builds
 * the user-facing wording. Both constructors store the message as UTF-8 in the base class.
 */
#include "Network/KXHTTPException.h"

#include "Library/utils.h"
#include "Network/HTTPHeaders.h"

namespace Network {

KXHTTPException::KXHTTPException(int code, const std::string& message, const std::string& responseText)
    : KXIOException(code, message.c_str())
    , m_responseText(responseText)
{
}

// Delegates after converting the message only; the response text is already narrow and passes
// through unchanged.
KXHTTPException::KXHTTPException(int code, const std::wstring& message, const std::string& responseText)
    : KXHTTPException(code, CUtils::WstringToStringUTF8(message), responseText)
{
}

KXHTTPException::KXHTTPException(const KXHTTPException& other) = default;

KXHTTPException::~KXHTTPException() = default;

std::wstring KXHTTPException::GetError() const
{
    if (!m_responseText.empty())
        return CUtils::StringUTF8ToWstring(m_responseText);
    return CUtils::StringUTF8ToWstring(HTTPHeaders::GetStatusText(GetErrorCode()));
}

} // namespace Network
