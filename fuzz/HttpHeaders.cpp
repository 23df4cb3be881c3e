// Fuzz target: the HTTP head parser, the first-line words, parameter look-up and
// the header-line writer on arbitrary received bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Network/HTTPHeaders.h"
#include "Diagnostics/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string buffer(reinterpret_cast<const char*>(data), size);
    for (bool withFirstLine : {true, false}) {
        HTTPHeaders head;
        int used = head.ParseHeaders(buffer, withFirstLine);
        if (used > static_cast<int>(buffer.size()))
            __builtin_trap();
        head.GetStatusCode();
        head.GetRequestTarget();
        head.GetProtocolVersion();
        head.GetReasonPhrase();
        long long length = 0;
        head.GetHeader("Content-Length", length);
        std::string value;
        head.GetHeaderPart("Content-Type", "boundary", value);
        head.GetHeaderPart("Content-Type", "", value);
        try {
            std::string out;
            head.AppendHeaderLines(out);
            HTTPHeaders again;
            out += "\r\n";
            if (!head.IsEmpty() && again.ParseHeaders(out, false) != static_cast<int>(out.size()))
                __builtin_trap();
        } catch (const KXException&) {
            // a received value with a lone CR, LF or NUL is refused by the writer
        }
    }
    return 0;
}
