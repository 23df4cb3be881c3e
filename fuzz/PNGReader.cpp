// PNG files from outside: decoding into RGBA (with the size and memory limits),
// the header size, and the transformations of what decodes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Formats/PNGImage.h"
#include "Library/utils.h"
#include "Text/TextConversions.h"
#include "support/FuzzDataRoot.h"
#include "support/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes a path: one file of the process's data root, rewritten for
    // every input.
    static const std::filesystem::path file = FuzzDataRoot() / "input.png";
    static const std::wstring path = CTextConversions::StringUTF8ToWstring(file.string());
    WriteFuzzFile(file, std::string_view(reinterpret_cast<const char*>(data), size));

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
