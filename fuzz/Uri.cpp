// Fuzz target: the URI parser (UTF-8 and wide text), its serialisation and the
// percent-encoding functions on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Library/utils.h"
#include "Network/MultipartBody.h"
#include "Network/URI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    URI narrow(text);
    URI wide(CUtils::StringUTF8ToWstring(text));
    for (const URI* uri : {&narrow, &wide}) {
        URI again(uri->ToString());
        again.HostEquals(*uri);
        MultipartBody body;
        uri->GetParameters(body);
        long long number = 0;
        double real = 0;
        uri->GetParameter(L"a", number);
        uri->GetParameter(L"a", real);
    }
    if (URI::UrlDecode8(URI::UrlEncode(text, false)) != text)
        __builtin_trap();
    URI::UrlDecode(text);
    URI::UrlDecode(CUtils::StringUTF8ToWstring(text));
    return 0;
}
