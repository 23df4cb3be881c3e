#pragma once
// An HTTP-level failure of the client: the status code, a message and the
// response text (the server's reason phrase, or a text named by the thrower).
#include <string>

#include "Diagnostics/exceptions.h"
#include "Library/DLLExport.h"

namespace Network {

class DLLExport KXHTTPException : public KXIOException {
public:
    KXHTTPException(int code, const std::string& message, const std::string& responseText);
    KXHTTPException(int code, const std::wstring& message, const std::string& responseText);
    KXHTTPException(const KXHTTPException& other);
    ~KXHTTPException() override;

    // The response text when there is one, else the standard reason phrase of the code.
    std::wstring GetError() const override;
    const std::string& GetResponseText() const { return m_responseText; }

private:
    std::string m_responseText;
};

} // namespace Network
