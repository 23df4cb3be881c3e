/*
 * Checks PNG files and in-memory pixel operations against images whose right content is known
 * beforehand. File tests write a fixture or an image into a temporary folder, read it through
 * PNGImage and compare pixels or the exact error text. Transform tests touch no files: they build
 * a numbered source, run one operation and look up which source pixel arrived where. File failures
 * are expected as runtime_error, bad arguments and malformed sources of the transforms as
 * invalid_argument.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <png.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Formats/PNGImage.h"
#include "Text/TextConversions.h"
#include "support/FifoWait.h"
#include "support/PngFixtures.h"
#include "support/TempDir.h"

namespace {

using korvex::test::PngLayout;
using korvex::test::ReadFile;
using korvex::test::TempDir;
using korvex::test::WriteFile;
using korvex::test::WritePng;
using Image = PNGImage::Image;

// PNGImage takes wide paths, so the path goes through UTF-8 on its way there.
std::wstring Wide(const std::filesystem::path& path)
{
    return CTextConversions::StringUTF8ToWstring(path.string());
}

// An image whose every byte tells its place: channel c of the pixel in column x
// and row y holds 40·y + 4·x + c (mod 256), so a wrong source pixel shows.
Image Numbered(int width, int height, int channels = 4)
{
    // The pixel at x 2, y 1 holds 48 to 51. Rows wider than ten columns repeat values of the next
    // row: x 10, y 0 equals x 0, y 1.
    Image image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                image.pixels.push_back(static_cast<unsigned char>(40 * y + 4 * x + c));
    return image;
}

// Copies the channels of one pixel. The caller must keep x and y inside the image, as nothing is
// checked here. In an RGBA image five wide, (1, 2) starts at byte (2·5 + 1)·4 = 44.
std::vector<unsigned char> Pixel(const Image& image, int x, int y)
{
    const auto first = image.pixels.begin() + (static_cast<ptrdiff_t>(y) * image.width + x) * image.channels;
    return {first, first + image.channels};
}

// Passes when Read throws a runtime_error with exactly this text; an exception of another type is
// not caught here and fails the test.
void ExpectReadFails(const std::filesystem::path& path, const char* text)
{
    try {
        PNGImage::Read(Wide(path));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(text, error.what());
    }
}

class PNGImageTest : public testing::Test {
protected:
    TempDir m_folder{"korvex-png"};
};

TEST_F(PNGImageTest, WrittenImagesReadBackIdentical)
{
    const Image image = Numbered(7, 5);
    const auto path = m_folder / "round.png";
    PNGImage::Write(Wide(path), image);
    const Image read = PNGImage::Read(Wide(path));
    EXPECT_EQ(image.width, read.width);
    EXPECT_EQ(image.height, read.height);
    EXPECT_EQ(4, read.channels);
    EXPECT_EQ(image.pixels, read.pixels);
}

// One input layout with the first pixel that Read must make of it.
struct DecodeCase {
    const char* name;
    PngLayout layout;
    std::vector<unsigned char> rgba; // the first pixel as read
};

TEST_F(PNGImageTest, EveryColourTypeReadsAsEightBitRgba)
{
    // The length is given because the palette starts with zero bytes, at which a plain literal
    // would end. Entry 1 is 10, 11, 12.
    const std::string palette("\x00\x00\x00\x0a\x0b\x0c", 6);
    // The row bytes arrive as zero-terminated literals, so none of them may contain a zero byte.
    auto layout = [](int colorType, int bitDepth, std::string rows, uint32_t width = 1) {
        return PngLayout{.width = width, .colorType = colorType, .bitDepth = bitDepth, .rows = std::move(rows)};
    };
    PngLayout paletted = layout(PNG_COLOR_TYPE_PALETTE, 8, "\x01");
    paletted.palette = palette;
    PngLayout transparent = paletted;
    // One alpha per palette entry: entry 0 is opaque and entry 1, the one used by the pixel, gets
    // 0x40.
    transparent.alphas = std::string("\xff\x40", 2);
    // Sources without alpha gain 255. Samples of 16 bits keep their high byte, so AB CD reads as
    // AB. In the one-bit row 0x80 the first of eight pixels is set, and 1 is stretched to 255.
    const std::vector<DecodeCase> cases = {
        {"grey 8", layout(PNG_COLOR_TYPE_GRAY, 8, "\x7b"), {0x7b, 0x7b, 0x7b, 255}},
        {"grey 1", layout(PNG_COLOR_TYPE_GRAY, 1, "\x80", 8), {255, 255, 255, 255}},
        {"grey alpha 8", layout(PNG_COLOR_TYPE_GRAY_ALPHA, 8, "\x10\x20"), {0x10, 0x10, 0x10, 0x20}},
        {"grey 16", layout(PNG_COLOR_TYPE_GRAY, 16, "\xab\xcd"), {0xab, 0xab, 0xab, 255}},
        {"rgb 16", layout(PNG_COLOR_TYPE_RGB, 16, "\x12\x34\x56\x78\x9a\xbc"), {0x12, 0x56, 0x9a, 255}},
        {"rgba 16", layout(PNG_COLOR_TYPE_RGBA, 16, "\x01\x02\x03\x04\x05\x06\x07\x08"), {1, 3, 5, 7}},
        {"rgb 8", layout(PNG_COLOR_TYPE_RGB, 8, "\x01\x02\x03"), {1, 2, 3, 255}},
        {"palette", paletted, {10, 11, 12, 255}},
        {"palette with transparency", transparent, {10, 11, 12, 0x40}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = m_folder / "in.png";
        WritePng(path, c.layout);
        const Image image = PNGImage::Read(Wide(path));
        EXPECT_EQ(4, image.channels);
        // The pixel compared below is just the first, so the size is checked too: the eight-column
        // row must be fully expanded.
        EXPECT_EQ(static_cast<size_t>(image.width) * image.height * 4, image.pixels.size());
        EXPECT_EQ(c.rgba, Pixel(image, 0, 0));
    }
}

TEST_F(PNGImageTest, InterlacedImagesReadLikePlainOnes)
{
    // Interlacing works on tiles of 8 by 8 pixels; nine columns reach into a second tile and seven
    // rows leave the first one incomplete.
    PngLayout layout{.width = 9, .height = 7, .interlaced = true};
    const Image source = Numbered(9, 7);
    layout.rows.assign(source.pixels.begin(), source.pixels.end());
    WritePng(m_folder / "interlaced.png", layout);
    EXPECT_EQ(source.pixels, PNGImage::Read(Wide(m_folder / "interlaced.png")).pixels);
}

TEST_F(PNGImageTest, TruncatedFilesFailWithoutReadingPastTheData)
{
    const auto whole = m_folder / "whole.png";
    PNGImage::Write(Wide(whole), Numbered(16, 16));
    const std::string bytes = ReadFile(whole);
    // The cuts fall at an empty file, after the 8-byte signature, inside the header chunk, right
    // after it (8 + 25 = 33), and further on. The last one loses a single byte of the closing
    // chunk's checksum, when the pixels themselves are complete.
    for (size_t length : {size_t(0), size_t(8), size_t(20), size_t(33), size_t(50), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(length);
        const auto cut = m_folder / "cut.png";
        WriteFile(cut, bytes.substr(0, length));
        ExpectReadFails(cut, "Failed to set PNG jump buffer");
    }
}

TEST_F(PNGImageTest, OversizedHeadersFailBeforeAnyPixelIsAllocated)
{
    // 60000 × 60000 RGBA would take 14 GB: above the pixel cap. 2,000,000 columns
    // are above libpng's limit on a side. A truncated or damaged file would fail
    // the same way, so the sanitizers' allocation checks tell that no buffer for
    // the pixels was asked for.
    for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{60000, 60000}, {2000000, 1}, {20000, 20000}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const auto path = m_folder / "huge.png";
        // Each size tests a different bound. 2,000,000 × 1 needs just 8 MB, so the limit on a side
        // must refuse it. 20000 × 20000 keeps within that limit but would take 1.6 GB, so the
        // pixel cap must.
        WriteFile(path, korvex::test::PngWithHeader(width, height));
        ExpectReadFails(path, "Failed to set PNG jump buffer");
    }
    // The same file with a small header is whole.
    WriteFile(m_folder / "small.png", korvex::test::PngWithHeader(4, 4));
    // Shows that the fixture yields a readable file, so the failures above come from the
    // dimensions.
    EXPECT_EQ(4, PNGImage::Read(Wide(m_folder / "small.png")).width);
}

TEST_F(PNGImageTest, ReadFailures)
{
    ExpectReadFails(m_folder / "missing.png", "Failed to open file for reading");
    // Longer than a PNG signature, so the content is what fails and not the length.
    WriteFile(m_folder / "text.png", "This is no PNG file, but long enough to look at.");
    ExpectReadFails(m_folder / "text.png", "Failed to set PNG jump buffer");
    // POSIX systems let a directory be opened for reading, so the open succeeding is not enough
    // for Read to go on.
    ExpectReadFails(m_folder.Path(), "Failed to open file for reading");
    // A FIFO would hold the open until a writer came.
    const std::filesystem::path fifo = m_folder / "pipe.png";
    // Without the pipe the check below would merely repeat the missing file, hence the assertion
    // that stops the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(korvex::test::EndsWithoutWaitingOnFifo(fifo, [&] {
        ExpectReadFails(fifo, "Failed to open file for reading");
    })) << "the open waited";
}

TEST_F(PNGImageTest, WriteRefusesImagesThatAreNotRgbaOfTheirSizeAndLeavesTheFile)
{
    const auto path = m_folder / "kept.png";
    // The old content shows whether a refused image is caught before the file is truncated for
    // writing.
    WriteFile(path, "old content");
    // Consistent in itself, with 12 bytes for 2 × 2 × 3; the channel count alone is wrong.
    Image wrongChannels = Numbered(2, 2, 3);
    Image shortPixels = Numbered(2, 2);
    // Leaves 15 bytes where 2 × 2 × 4 = 16 are needed.
    shortPixels.pixels.pop_back();
    Image empty;
    for (const Image* image : {&wrongChannels, &shortPixels, &empty}) {
        try {
            PNGImage::Write(Wide(path), *image);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ("Failed to set PNG jump buffer", error.what());
        }
        EXPECT_EQ("old content", ReadFile(path));
    }
    try {
        // The image is valid, so it passes the checks and the failure comes from the open: the
        // folder does not exist and is not created.
        PNGImage::Write(Wide(m_folder / "missing" / "out.png"), Numbered(1, 1));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("Failed to open file for writing", error.what());
    }
}

TEST(PNGImageTransform, CropCopiesTheRectangle)
{
    const Image image = Numbered(5, 4);
    const Image whole = PNGImage::Crop(image, 0, 0, 5, 4);
    EXPECT_EQ(image.pixels, whole.pixels);
    const Image part = PNGImage::Crop(image, 1, 2, 3, 2);
    EXPECT_EQ(3, part.width);
    EXPECT_EQ(2, part.height);
    EXPECT_EQ(Pixel(image, 1, 2), Pixel(part, 0, 0));
    // Part position (2, 1) plus the corner (1, 2) gives source position (3, 3), the last pixel of
    // the rectangle.
    EXPECT_EQ(Pixel(image, 3, 3), Pixel(part, 2, 1));
    // An empty rectangle may lie on the far corner, since 5 + 0 and 4 + 0 do not exceed the image.
    EXPECT_EQ(0u, PNGImage::Crop(image, 5, 4, 0, 0).pixels.size());
}

TEST(PNGImageTransform, CropRefusesRectanglesOutsideTheImage)
{
    const Image image = Numbered(5, 4);
    // Given as x, y, width, height. {4, 0, 2, 1} ends at column 6 of 5. In the last two, position
    // plus size exceeds the range of int, so a plain sum could wrap to a negative number and pass
    // as inside.
    const int rectangles[][4] = {
        {-1, 0, 2, 2}, {0, -1, 2, 2}, {4, 0, 2, 1}, {0, 3, 1, 2}, {0, 0, 6, 1}, {0, 0, -1, 1}, {0, 0, 1, -1},
        {2147483647, 0, 1, 1}, {1, 1, 2147483647, 1},
    };
    for (const auto& r : rectangles) {
        SCOPED_TRACE(testing::Message() << r[0] << "," << r[1] << " " << r[2] << "x" << r[3]);
        EXPECT_THROW(PNGImage::Crop(image, r[0], r[1], r[2], r[3]), std::invalid_argument);
    }
}

TEST(PNGImageTransform, ScaleTakesTheNearestSourcePixel)
{
    const Image image = Numbered(5, 5);
    const Image half = PNGImage::Scale(image, 0.5, 0.5);
    // 5 · 0.5 = 2.5 is cut to 2. Column 1 of the result then comes from source column 1 / 0.5 = 2.
    ASSERT_EQ(2, half.width);
    ASSERT_EQ(2, half.height);
    EXPECT_EQ(Pixel(image, 0, 0), Pixel(half, 0, 0));
    EXPECT_EQ(Pixel(image, 2, 0), Pixel(half, 1, 0));
    EXPECT_EQ(Pixel(image, 2, 2), Pixel(half, 1, 1));

    const Image grey = Numbered(2, 1, 1);
    const Image wide = PNGImage::Scale(grey, 2.5, 3);
    EXPECT_EQ(5, wide.width);
    EXPECT_EQ(3, wide.height);
    EXPECT_EQ(1, wide.channels);
    // Columns 0 to 4 divided by 2.5 give 0, 0.4, 0.8, 1.2 and 1.6. The fraction is dropped, so
    // three columns show source pixel 0 and two show pixel 1, whose value is 4. Rounding would
    // have moved 0.8 to pixel 1.
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 4, 4}), std::vector<unsigned char>(wide.pixels.begin(), wide.pixels.begin() + 5));
    // 5 · 0.1 = 0.5 is cut to 0: an empty result is returned, not refused.
    EXPECT_EQ(0, PNGImage::Scale(image, 0.1, 1).width);
}

TEST(PNGImageTransform, ScaleRefusesFactorsThatAreNotPositiveAndHugeResults)
{
    const Image image = Numbered(2, 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with everything, so a test for "zero or less" alone would let it pass.
    // The last pair has valid factors but asks for 2,000,000 pixels on each side.
    for (const auto& [x, y] : {std::pair{0.0, 1.0}, {1.0, 0.0}, {-1.0, 1.0}, {nan, 1.0}, {1.0, inf}, {1e6, 1e6}}) {
        SCOPED_TRACE(testing::Message() << x << " " << y);
        EXPECT_THROW(PNGImage::Scale(image, x, y), std::invalid_argument);
    }
}

TEST(PNGImageTransform, RotateTurnsClockwiseIntoAnEnlargedImage)
{
    const Image image = Numbered(6, 4);
    const Image same = PNGImage::Rotate(image, 0);
    EXPECT_EQ(image.width, same.width);
    EXPECT_EQ(image.height, same.height);
    EXPECT_EQ(image.pixels, same.pixels);

    const Image pair = Numbered(2, 1);
    // In doubles the cosine of 90 degrees is tiny but not zero; it must not add a column or row to
    // the 1 × 2 result. Clockwise, the left pixel goes to the top.
    const Image turned = PNGImage::Rotate(pair, 90);
    ASSERT_EQ(1, turned.width);
    ASSERT_EQ(2, turned.height);
    EXPECT_EQ(Pixel(pair, 0, 0), Pixel(turned, 0, 0));
    EXPECT_EQ(Pixel(pair, 1, 0), Pixel(turned, 0, 1));

    const Image square = Numbered(10, 10);
    // Each side becomes 10 · (cos 45° + sin 45°) = 14.14, cut to 14. The corners lie outside the
    // turned square and are filled with opaque white, while the centre (7, 7) maps back to the
    // source centre (5, 5).
    const Image diagonal = PNGImage::Rotate(square, 45);
    EXPECT_EQ(14, diagonal.width);
    EXPECT_EQ(14, diagonal.height);
    const std::vector<unsigned char> white(4, 255);
    EXPECT_EQ(white, Pixel(diagonal, 0, 0));
    EXPECT_EQ(white, Pixel(diagonal, 13, 0));
    EXPECT_EQ(white, Pixel(diagonal, 0, 13));
    EXPECT_EQ(white, Pixel(diagonal, 13, 13));
    EXPECT_EQ(Pixel(square, 5, 5), Pixel(diagonal, 7, 7));

    EXPECT_THROW(PNGImage::Rotate(square, std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
}

TEST(PNGImageTransform, Combine2x2TilesFourCopies)
{
    const Image image = Numbered(3, 2);
    const Image tiled = PNGImage::Combine2x2(image);
    ASSERT_EQ(6, tiled.width);
    ASSERT_EQ(4, tiled.height);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Pixel(image, x % 3, y % 2), Pixel(tiled, x, y)) << x << "," << y;
    // Repeats one position of the loop with numbers worked out by hand, independent of the modulo:
    // 4 − 3 = 1 and 3 − 2 = 1.
    EXPECT_EQ(Pixel(image, 1, 1), Pixel(tiled, 4, 3));
}

TEST(PNGImageTransform, MalformedSourcesAreRefused)
{
    Image shortPixels = Numbered(3, 3);
    // 10 bytes where 3 × 3 × 4 = 36 are needed.
    shortPixels.pixels.resize(10);
    Image negative = Numbered(1, 1);
    negative.width = -1;
    for (const Image* image : {&shortPixels, &negative}) {
        // The arguments of these four calls would be accepted for a sound image, so the refusal
        // has to come from checking the source. Even an empty crop, which copies nothing, must
        // make that check.
        EXPECT_THROW(PNGImage::Crop(*image, 0, 0, 0, 0), std::invalid_argument);
        EXPECT_THROW(PNGImage::Scale(*image, 1, 1), std::invalid_argument);
        EXPECT_THROW(PNGImage::Rotate(*image, 10), std::invalid_argument);
        EXPECT_THROW(PNGImage::Combine2x2(*image), std::invalid_argument);
    }
}

} // namespace
