// Fuzz target: the multipart and url-encoded form parsers and the serialiser on
// arbitrary bodies. The first byte chooses how many following bytes form the
// boundary.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Network/MultipartBody.h"
#include "Diagnostics/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t boundaryLength = data[0] % 16;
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

    MultipartBody fields;
    fields.ParseURLEncoded(body);
    std::string serialised = fields.Serialize(contentType);
    MultipartBody again;
    again.ParseURLEncoded(serialised);
    return 0;
}
