// The image library's file information: the size a PNG or JPEG head declares,
// and the refusal of what is neither or cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Api/ErrorCodes.h"
#include "GX/ImageBase.h"
#include "IO/Location.h"

namespace {

// One row: the bytes written to the file, then the code and file information expected for them. A
// refused head expects the Unknown format and a size of 0 by 0.
struct HeadCase {
    const char* name;
    std::vector<unsigned char> bytes;
    GSErrCode answer;
    GX::ImageFormat format;
    UInt32 width;
    UInt32 height;
};

TEST(ImageBaseFileInfo, ReadsTheSizeFromPngAndJpegHeads)
{
    // Sizes are big-endian. In the PNG row 0, 0, 1, 0 is a width of 256 and 0, 0, 0, 3 a height of
    // 3. In the JPEG row the block length 4 counts its own two bytes and "JF", so the frame marker
    // 0xFF, 0xC2 comes next; after its length and one more byte stand the height 0, 7 and then the
    // width 0, 9.
    const HeadCase cases[] = {
        {"a PNG head", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 0, 0, 0, 0, 3},
            NoError, GX::ImageFormat::Png, 256, 3},
        {"a JPEG with an application block before its frame",
            {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xC2, 0, 11, 8, 0, 7, 0, 9, 1, 1, 0x11, 0}, NoError,
            GX::ImageFormat::Jpeg, 9, 7},
        {"a PNG cut before its size", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}, GX::ImageFormatUnknown,
            GX::ImageFormat::Unknown, 0, 0},
        {"a JPEG without a frame", {0xFF, 0xD8, 0xFF, 0xE0, 0, 2}, GX::ImageFormatUnknown, GX::ImageFormat::Unknown, 0, 0},
        {"text", {'h', 'e', 'l', 'l', 'o'}, GX::ImageFormatUnknown, GX::ImageFormat::Unknown, 0, 0},
    };
    // The process id keeps test processes that run side by side from sharing the file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("korvex-image-head-" + std::to_string(::getpid()));
    for (const HeadCase& c : cases) {
        // The unnamed stream is closed at the end of this statement, so the bytes are on file
        // before GetFileInfo reads them. Opening truncates, so a shorter row keeps nothing of the
        // one before.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        GX::ImageFileInfo info;
        EXPECT_EQ(GX::ImageBase::GetFileInfo(IO::Location(file.string()), &info), c.answer) << c.name;
        EXPECT_EQ(info.format, c.format) << c.name;
        EXPECT_EQ(info.width, c.width) << c.name;
        EXPECT_EQ(info.height, c.height) << c.name;
    }
    // With the file gone the same path must answer "not readable", which differs from the code for
    // a location that names nothing.
    std::filesystem::remove(file);
    GX::ImageFileInfo info;
    EXPECT_EQ(GX::ImageBase::GetFileInfo(IO::Location(file.string()), &info), GX::ImageFileNotReadable);
    EXPECT_EQ(GX::ImageBase::GetFileInfo(IO::Location(), &info), APIERR_BADPARS);
}

} // namespace
