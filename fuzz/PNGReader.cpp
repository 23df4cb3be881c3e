// PNG files from outside: decoding into RGBA (with the size and memory limits),
// the header size, and the transformations of what decodes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Formats/PNGImage.h"
#include "Text/TextConversions.h"
#include "utils.h"

namespace {

// One file per process, rewritten for every input and removed at exit.
const std::string* g_inputName = nullptr;

const std::wstring& InputPath()
{
    static const std::wstring path = [] {
        const char* folder = std::getenv("TMPDIR");
        auto* name =
            new std::string(std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/korvex-png-XXXXXX");
        const int descriptor = mkstemp(name->data());
        if (descriptor >= 0)
            close(descriptor);
        g_inputName = name;
        std::atexit([] { std::remove(g_inputName->c_str()); });
        return CTextConversions::StringUTF8ToWstring(*name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring& path = InputPath();
    FILE* file = std::fopen(CTextConversions::WstringToStringUTF8(path).c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    int width = 0;
    int height = 0;
    CUtils::GetPNGSize(path, width, height);
    try {
        const PNGImage::Image image = PNGImage::Read(path);
        if (static_cast<int64_t>(image.width) * image.height <= 4096) {
            const double angle = size > 0 ? data[size - 1] * 1.5 : 0.0;
            PNGImage::Rotate(image, angle);
            PNGImage::Combine2x2(image);
            PNGImage::Scale(image, 0.5 + (size % 7) * 0.25, 1.5);
            PNGImage::Crop(image, image.width / 2, image.height / 3, image.width / 2, image.height / 3);
        }
    } catch (const std::runtime_error&) {
        // A file that does not decode.
    }
    return 0;
}
