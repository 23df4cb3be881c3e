// Fuzz target: the multipart and url-encoded form parsers and the serialiser on
// arbitrary bodies, and the reading of a body as the form its Content-Type names.
// The first byte chooses how many following bytes form the boundary: below 0x80
// its value modulo 16, from 0x80 on its value less 0x80 (up to 127, beyond the
// longest boundary accepted).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Network/MultipartBody.h"
#include "Diagnostics/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t boundaryLength = data[0] < 0x80 ? data[0] % 16 : data[0] - 0x80;
    if (boundaryLength > size - 1)
        boundaryLength = size - 1;
    std::string boundary(reinterpret_cast<const char*>(data) + 1, boundaryLength);
    std::string body(reinterpret_cast<const char*>(data) + 1 + boundaryLength, size - 1 - boundaryLength);

    MultipartBody form;
    form.ParseMultipart(body, boundary);
    std::string contentType;
    try {
        std::string serialised = form.Serialize(contentType);
        MultipartBody again;
        again.ParseMultipart(serialised, contentType.substr(contentType.find("boundary=") + 9));
    } catch (const KXException&) {
        // a received part head with a lone CR, LF or NUL is refused by the writer
    }
    form.GetPartAsDouble(L"a", 0);

    HTTPHeaders head;
    try {
        head.AddHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
        MultipartBody announced;
        announced.ParseForm(head, body);
    } catch (const KXException&) {
        // a boundary with a line break is no header value
    }

    MultipartBody fields;
    fields.ParseURLEncoded(body);
    std::string serialised = fields.Serialize(contentType);
    MultipartBody again;
    again.ParseURLEncoded(serialised);
    return 0;
}
