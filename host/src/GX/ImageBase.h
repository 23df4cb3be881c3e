#pragma once
// The host's image library, as far as add-ons ask it about picture files: the
// format and pixel size that a file's head declares (PNG and JPEG).
#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"

namespace IO {
class Location;
}

namespace GX {

enum class ImageFormat : Int32 { Unknown = 0, Png = 1, Jpeg = 2 };

struct ImageFileInfo {
    ImageFormat format = ImageFormat::Unknown;
    UInt32 width = 0;
    UInt32 height = 0;
};

// The image library's own answers of GetFileInfo besides 0.
constexpr GSErrCode ImageFileNotReadable = static_cast<GSErrCode>(0x81070001);
constexpr GSErrCode ImageFormatUnknown = static_cast<GSErrCode>(0x81070002);

class KXHostLibsExport ImageBase {
public:
    // Reads the head of the file: 0 with its format and size, or why not.
    static GSErrCode GetFileInfo(const IO::Location& file, ImageFileInfo* info);
};

} // namespace GX
