/*
 * Checks the functions that report the width and height of an image file, and their results: 0 for
 * success, -1 for a missing file or a short PNG, -2 for a JPEG the loader does not take and -3 for
 * a name that fits neither kind. The files are built in a temporary folder, many of them as bare
 * headers without a picture. Calls go through a fixture helper that presets both sizes, so a zero
 * afterwards was written by the function. Harder loader errors arrive as exceptions, with a line
 * on standard output.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <png.h>

#include <stdexcept>
#include <string>

#include "Library/utils.h"
#include "Text/TextConversions.h"
#include "support/FifoWait.h"
#include "support/PngFixtures.h"
#include "support/TempDir.h"

namespace {

using korvex::test::TempDir;
using korvex::test::WriteFile;

std::wstring WideImagePath(const std::filesystem::path& path)
{
    return CTextConversions::StringUTF8ToWstring(path.string());
}

// Puts the high byte first, as JPEG fields need: 1024 becomes 04 00. Bits above the lower sixteen
// are lost, so values must stay below 65536.
std::string BigEndian16(unsigned value)
{
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A baseline JPEG header as far as the loader reads it: start of image, a JFIF
// segment, the frame header (8-bit samples, three components) and end of image.
std::string MinimalJpeg(unsigned width, unsigned height)
{
    // The length is given because the literal holds NUL bytes, at the first of which a plain C
    // string would end.
    const std::string jfif = std::string("JFIF\0\x01\x01\x00", 8) + BigEndian16(1) + BigEndian16(1) + std::string(2, '\0');
    // The frame header names the height before the width, the reverse of this function's
    // parameters.
    const std::string frame = std::string("\x08", 1) + BigEndian16(height) + BigEndian16(width)
        + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    // A segment's length field counts its own two bytes but not the marker: 14 bytes of JFIF data
    // give 16, and 15 bytes of frame data give 17.
    return std::string("\xff\xd8", 2) + "\xff\xe0" + BigEndian16(static_cast<unsigned>(jfif.size()) + 2) + jfif
        + "\xff\xc0" + BigEndian16(static_cast<unsigned>(frame.size()) + 2) + frame + "\xff\xd9";
}

class ImageSizesTest : public testing::Test {
protected:
    // Runs a size function with width and height preset to show that they are reset.
    template <typename Function>
    int Size(Function function, const std::filesystem::path& path)
    {
        m_width = m_height = 77;
        return function(WideImagePath(path), m_width, m_height);
    }

    TempDir m_folder{"korvex-sizes"};
    int m_width = 0;
    int m_height = 0;
};

TEST_F(ImageSizesTest, PngSizeComesFromTheHeader)
{
    // Grey pixels take one byte each here, so the rows need 640 * 26 bytes.
    const korvex::test::PngLayout layout{
        .width = 640, .height = 26, .colorType = PNG_COLOR_TYPE_GRAY, .rows = std::string(640 * 26, '\x10')};
    korvex::test::WritePng(m_folder / "strip.png", layout);
    EXPECT_EQ(0, Size(CUtils::GetPNGSize, m_folder / "strip.png"));
    EXPECT_EQ(640, m_width);
    EXPECT_EQ(26, m_height);
    // Neither the signature nor the chunk type is checked.
    WriteFile(m_folder / "fields.bin",
        std::string(16, 'x') + std::string("\x00\x00\x01\x00\x00\x00\x00\x02", 8) + std::string(8, 'y'));
    // The width is taken from bytes 16 to 19 and the height from bytes 20 to 23, high byte first:
    // 00 00 01 00 is 256.
    EXPECT_EQ(0, Size(CUtils::GetPNGSize, m_folder / "fields.bin"));
    EXPECT_EQ(256, m_width);
    EXPECT_EQ(2, m_height);
}

TEST_F(ImageSizesTest, PngSizeOfMissingOrShortFilesIsMinusOne)
{
    EXPECT_EQ(-1, Size(CUtils::GetPNGSize, m_folder / "missing.png"));
    EXPECT_EQ(0, m_width);
    EXPECT_EQ(0, m_height);
    // 23 bytes end one byte before the height does. The width field is complete, yet both sizes
    // stay 0.
    WriteFile(m_folder / "short.png", std::string(23, '\x01'));
    EXPECT_EQ(-1, Size(CUtils::GetPNGSize, m_folder / "short.png"));
    EXPECT_EQ(0, m_width);
    EXPECT_EQ(0, m_height);
}

TEST_F(ImageSizesTest, JpegSizeComesFromTheLoader)
{
    WriteFile(m_folder / "photo.jpg", MinimalJpeg(1024, 77));
    EXPECT_EQ(0, Size(CUtils::GetJPGSize, m_folder / "photo.jpg"));
    EXPECT_EQ(1024, m_width);
    EXPECT_EQ(77, m_height);
    EXPECT_EQ(-1, Size(CUtils::GetJPGSize, m_folder / "missing.jpg"));
    EXPECT_EQ(0, m_width);
}

TEST_F(ImageSizesTest, JpegThatTheLoaderDoesNotTakeIsMinusTwo)
{
    WriteFile(m_folder / "text.jpg", "This is no JPEG file.");
    EXPECT_EQ(-2, Size(CUtils::GetJPGSize, m_folder / "text.jpg"));
    EXPECT_EQ(0, m_width);
    EXPECT_EQ(0, m_height);
}

TEST_F(ImageSizesTest, JpegLoaderErrorsThrowAfterReportingOnStandardOutput)
{
    // Five colour components are a format the loader refuses; a folder cannot be read
    // (EISDIR), and is never handed to the loader by its name.
    std::string fiveComponents = MinimalJpeg(26, 10);
    // The three bytes found are the component count and the start of the first component, so the
    // count changes from 3 to 5 while the rest of the header stays.
    fiveComponents[fiveComponents.find("\x03\x01\x22")] = '\x05';
    WriteFile(m_folder / "five.jpg", fiveComponents);
    std::filesystem::create_directory(m_folder / "folder.jpg");
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"five.jpg", "PDF library ERROR: error_no = 1063, detail_no = 0\n"},
        {"folder.jpg", "PDF library ERROR: Cannot open a file (detail_no = 21)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        try {
            Size(CUtils::GetJPGSize, m_folder / c.name);
            // This failure is not fatal, so the code below still ends the capture that was started
            // before the try block.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ("PDF library error occurred", error.what());
        }
        // Collected after the catch, so that the capture ends with or without an exception;
        // GoogleTest does not allow a second one to start while the first is active.
        EXPECT_EQ(c.line, testing::internal::GetCapturedStdout());
        // The sizes are reset even when the function leaves by an exception.
        EXPECT_EQ(0, m_width);
        EXPECT_EQ(0, m_height);
        EXPECT_THROW(Size(CUtils::GetImageSizeFromFile, m_folder / c.name), std::runtime_error);
    }
}

// A FIFO in place of an image is refused at once, as a file the loaders do not
// take, where opening it would wait for a writer.
TEST_F(ImageSizesTest, AFifoInPlaceOfAnImageIsRefusedAtOnce)
{
    const struct {
        const char* name;
        int (*size)(std::wstring, int&, int&);
        int expected;
    } cases[] = {
        {"pipe.png", CUtils::GetPNGSize, -1},
        {"pipe.jpg", CUtils::GetJPGSize, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path fifo = m_folder / c.name;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Zero is a result that neither case expects, so a size function that did not run is
        // noticed as well.
        int result = 0;
        EXPECT_TRUE(korvex::test::EndsWithoutWaitingOnFifo(fifo, [&] { result = Size(c.size, fifo); }))
            << "the open waited";
        EXPECT_EQ(c.expected, result);
        EXPECT_EQ(0, m_width);
        EXPECT_EQ(0, m_height);
    }
}

TEST_F(ImageSizesTest, ImageSizeChoosesByTheNameAsWritten)
{
    // RGB takes three bytes a pixel, so 3 by 2 pixels need 18 bytes.
    korvex::test::WritePng(
        m_folder / "a.png", {.width = 3, .height = 2, .colorType = PNG_COLOR_TYPE_RGB, .rows = std::string(18, '\0')});
    WriteFile(m_folder / "b.jpeg", MinimalJpeg(5, 4));
    WriteFile(m_folder / "c.jpg", MinimalJpeg(6, 7));
    WriteFile(m_folder / "photo.JPG", MinimalJpeg(6, 7));
    // These 24 bytes reach just to the end of the height field, the shortest content that gives a
    // size.
    WriteFile(m_folder / "d.png.txt", std::string(16, '\0') + std::string("\0\0\0\x09\0\0\0\x08", 8));
    // photo.JPG has the content of c.jpg but gives -3, so case counts in the name. d.png.txt is
    // read as a PNG although it ends in .txt, so the match is not tied to the end of the name. For
    // missing.png the name is accepted and the reading fails, hence -1 and not -3.
    const struct {
        const char* name;
        int result;
        int width;
        int height;
    } cases[] = {
        {"a.png", 0, 3, 2},
        {"b.jpeg", 0, 5, 4},
        {"c.jpg", 0, 6, 7},
        {"photo.JPG", -3, 0, 0},
        {"d.png.txt", 0, 9, 8},
        {"missing.png", -1, 0, 0},
        {"", -3, 0, 0}, // the folder itself exists
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, Size(CUtils::GetImageSizeFromFile, m_folder / c.name));
        EXPECT_EQ(c.width, m_width);
        EXPECT_EQ(c.height, m_height);
    }
}

} // namespace
