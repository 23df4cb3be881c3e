// Fuzz target: the file name of a download taken from a response head (and the
// first body bytes), which must always come out as a plain name in the folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Network/DownloadFile.h"
#include "Network/HTTPConnector.h"
#include "Network/HTTPHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    HTTPHeaders head;
    int used = head.ParseHeaders(bytes, true);
    std::string firstBytes = used >= 0 ? bytes.substr(static_cast<size_t>(used)) : std::string();
    std::wstring name = DownloadFile::SafeFileName(HTTPConnector::GetDesiredDownloadFile(head, firstBytes));
    if (name == L"." || name == L"..")
        __builtin_trap();
    for (wchar_t character : name) {
        if (character == L'/' || character == L'\\' || character < 0x20 || character == 0x7F)
            __builtin_trap();
    }
    return 0;
}
