/*
 * Turns PNG files into RGBA pixels and back, and builds new images from existing ones in memory.
 * Reading loads the whole file first, then lets libpng pull from that buffer inside Decode;
 * writing lets Encode fill a string, which goes to disk once it is complete. Both keep their
 * libpng state in a session object, and libpng errors come back as a false result that the public
 * methods turn into exceptions. The transformations check their source with RequireWellFormed, get
 * a size-checked target from MakeImage and copy whole pixels or rows through PixelAt.
 */
#include "Formats/PNGImage.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Files/NativePath.h"
#include "Platform/FileReads.h"
#include "Platform/FileReplace.h"

namespace {

// Shared by reading and writing: a failed Encode and a file over MaxFileBytes end in this text
// too. The header documents it, so callers may depend on the wording.
constexpr const char* DecodingError = "Failed to set PNG jump buffer";
// libpng's limits on what a file may make it allocate besides the image.
constexpr png_alloc_size_t MaxChunkBytes = 8 * 1024 * 1024;
constexpr png_uint_32 MaxCachedChunks = 1000;
// Room for the largest image within the limits, stored without compression.
constexpr size_t MaxFileBytes = size_t(1) << 30;

using Image = PNGImage::Image;

// The bytes of a whole regular file; throws "Failed to open file for reading", and
// the decoding error for a file too large to be an image within the limits.
std::string ReadImageFile(const std::wstring& path)
{
    std::string bytes;
    const Platform::FileRead read = Platform::ReadWholeFileWatchingStop(NativePath(path), bytes, MaxFileBytes);
    // Tested before the general case below, which would otherwise report an oversized file as one
    // that could not be opened.
    if (read == Platform::FileRead::OverBound)
        throw std::runtime_error(DecodingError);
    if (read != Platform::FileRead::Read)
        throw std::runtime_error("Failed to open file for reading");
    return bytes;
}

// A view of bytes owned elsewhere, which must outlive it. The offset stays at or below the size.
struct MemorySource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

// Serves libpng's reads from memory; a read past the data is a decoding error.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // Comparing with what is left avoids the overflow that offset + length could have, and the
    // subtraction cannot wrap while offset <= size. With 10 bytes and offset 8, a request for 4
    // exceeds the 2 left. png_error does not return; it jumps to the setjmp in Decode.
    if (length > source->size - source->offset)
        png_error(png, "PNG data ends early");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// libpng hands over its output in pieces, and their order here is the order of the bytes in the
// file.
void AppendToMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* target = static_cast<std::string*>(png_get_io_ptr(png));
    target->append(reinterpret_cast<const char*>(data), length);
}

// Everything that lives across the libpng calls is made before the jump point
// (setjmp) and only changed after it, so a libpng error that jumps back leaves no
// object half made; the structures are destroyed on every path.
struct ReadSession {
    // libpng ignores a null png here, so this also holds when creating the structure failed.
    ~ReadSession() { png_destroy_read_struct(&png, &info, nullptr); }
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemorySource source{};
    std::vector<png_bytep> rows;
};

struct WriteSession {
    ~WriteSession() { png_destroy_write_struct(&png, &info); }
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string encoded;
    std::vector<png_bytep> rows;
};

// Dividing the cap avoids forming a product that might overflow, and rounding down does not change
// the answer: at width 2^20 the quotient is 128, so 128 rows pass and 129 do not. A width of 0 or
// less gives false, so callers must reject negative sides themselves.
bool ExceedsPixelCap(int64_t width, int64_t height)
{
    return width > 0 && height > PNGImage::MaxPixels / width;
}

// Decodes into `image`; false when libpng reported an error.
bool Decode(ReadSession& session, Image& image)
{
    png_structp png = session.png;
    png_infop info = session.info;
    // Any png_error from here on, in libpng or in this function, resumes at this line with a
    // non-zero value. libpng calls that can fail belong after it.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The limits must be in place before png_read_info, which already parses the header and
    // allocates for chunks.
    png_set_user_limits(png, PNGImage::MaxSide, PNGImage::MaxSide);
    png_set_chunk_malloc_max(png, MaxChunkBytes);
    png_set_chunk_cache_max(png, MaxCachedChunks);
    png_set_read_fn(png, &session.source, ReadFromMemory);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // The side limits alone would still admit 2^20 × 2^20 pixels, so the product is checked before
    // the pixel buffer is sized.
    if (ExceedsPixelCap(width, height))
        png_error(png, "PNG image too large");

    // The steps up to png_read_update_info bring every colour type to 8-bit RGBA. The conditions
    // test the type and depth stored in the file, which these requests do not change.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // Adds an opaque alpha byte to pixels without one. Where tRNS has already produced alpha,
    // libpng keeps that and adds nothing.
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Makes png_read_image run all passes of an interlaced file. It must come before
    // png_read_update_info, which settles the transformations and updates the row size read below.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // The buffer is laid out for 4 bytes per pixel; rows of another size would make libpng write
    // beyond their place in it.
    if (png_get_rowbytes(png, info) != rowBytes)
        png_error(png, "PNG rows are not RGBA");
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.channels = 4;
    image.pixels.resize(rowBytes * height);
    // The row pointers are taken after pixels has its final size, since a later resize could move
    // the buffer and leave them dangling.
    session.rows.resize(height);
    for (png_uint_32 row = 0; row < height; ++row)
        session.rows[row] = image.pixels.data() + row * rowBytes;
    png_read_image(png, session.rows.data());
    // Reads on to the end chunk, so a file cut off after its pixel data still fails.
    png_read_end(png, nullptr);
    return true;
}

// Encodes `image` into session.encoded; false when libpng reported an error.
bool Encode(WriteSession& session, const Image& image)
{
    png_structp png = session.png;
    png_infop info = session.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int64_t rowBytes = int64_t(image.width) * 4;
    // Checked after the jump point because png_error needs it. The size comparison comes last,
    // when the sides are known to be positive and within the cap: 2 × 3 pixels need exactly 24
    // bytes.
    if (image.channels != 4 || image.width <= 0 || image.height <= 0
        || ExceedsPixelCap(image.width, image.height)
        || image.pixels.size() != static_cast<size_t>(rowBytes * image.height))
        png_error(png, "The image is not RGBA of its size");
    png_set_write_fn(png, &session.encoded, AppendToMemory, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
        PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    session.rows.resize(static_cast<size_t>(image.height));
    // libpng only reads the rows it is given.
    auto* pixels = const_cast<unsigned char*>(image.pixels.data());
    for (int32_t row = 0; row < image.height; ++row)
        session.rows[static_cast<size_t>(row)] = pixels + row * rowBytes;
    png_write_image(png, session.rows.data());
    png_write_end(png, nullptr);
    return true;
}

// The image's pixels hold width × height × channels bytes of a size within the cap.
void RequireWellFormed(const Image& image)
{
    // Empty images pass if they hold no bytes. The cap is tested before the product, which keeps
    // it within 64 bits: at most 2^27 pixels times a 32-bit channel count.
    if (image.width < 0 || image.height < 0 || image.channels <= 0 || ExceedsPixelCap(image.width, image.height)
        || image.pixels.size() != static_cast<size_t>(int64_t(image.width) * image.height * image.channels))
        throw std::invalid_argument("The image's pixels do not match its size");
}

// An image of the given size (checked against the cap) with every byte set to `fill`.
Image MakeImage(double width, double height, int32_t channels, unsigned char fill)
{
    // The negated comparisons also refuse NaN, and the side bound of 4 × 2^20 makes the
    // conversions to integers below valid, so both must precede the pixel check.
    if (!(width >= 0) || !(height >= 0) || width > PNGImage::MaxSide * 4.0 || height > PNGImage::MaxSide * 4.0
        || ExceedsPixelCap(static_cast<int64_t>(width), static_cast<int64_t>(height)))
        throw std::invalid_argument("The resulting image is too large");
    Image result;
    result.width = static_cast<int32_t>(width);
    result.height = static_cast<int32_t>(height);
    result.channels = channels;
    result.pixels.assign(static_cast<size_t>(int64_t(result.width) * result.height * channels), fill);
    return result;
}

// Does no bounds check; the caller keeps column and row inside the image. With width 10 and 4
// channels, column 3 of row 2 starts at byte (2 × 10 + 3) × 4 = 92.
const unsigned char* PixelAt(const Image& image, int64_t column, int64_t row)
{
    return image.pixels.data() + (row * image.width + column) * image.channels;
}

unsigned char* PixelAt(Image& image, int64_t column, int64_t row)
{
    return image.pixels.data() + (row * image.width + column) * image.channels;
}

} // namespace

PNGImage::Image PNGImage::Read(const std::wstring& path)
{
    // Declared before the session, so the bytes are still there when the session that points into
    // them is destroyed.
    const std::string bytes = ReadImageFile(path);
    ReadSession session;
    session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (session.png == nullptr)
        throw std::runtime_error("Failed to create PNG read struct");
    session.info = png_create_info_struct(session.png);
    if (session.info == nullptr)
        throw std::runtime_error("Failed to create PNG info struct");
    session.source = MemorySource{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    Image image;
    if (!Decode(session, image))
        throw std::runtime_error(DecodingError);
    return image;
}

void PNGImage::Write(const std::wstring& path, const Image& image)
{
    WriteSession session;
    session.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (session.png == nullptr)
        throw std::runtime_error("Failed to create PNG write struct");
    session.info = png_create_info_struct(session.png);
    if (session.info == nullptr)
        throw std::runtime_error("Failed to create PNG info struct");
    // The file is not touched until encoding has succeeded, so an image that cannot be encoded
    // leaves an existing file as it was.
    if (!Encode(session, image))
        throw std::runtime_error(DecodingError);
    int errorNumber = 0;
    if (!Platform::WriteWholeFile(NativePath(path), session.encoded, {}, errorNumber))
        throw std::runtime_error("Failed to open file for writing");
}

PNGImage::Image PNGImage::Crop(const Image& image, int x, int y, int width, int height)
{
    RequireWellFormed(image);
    // The sums are 64-bit because x + width could overflow an int. An empty rectangle is allowed,
    // even at the right or bottom edge.
    if (x < 0 || y < 0 || width < 0 || height < 0 || int64_t(x) + width > image.width
        || int64_t(y) + height > image.height)
        throw std::invalid_argument("The rectangle does not lie inside the image");
    Image result = MakeImage(width, height, image.channels, 0);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(image.channels);
    // The rowBytes test skips the copy for a zero width, when the pixel pointers may be null.
    for (int row = 0; row < height && rowBytes > 0; ++row)
        std::memcpy(PixelAt(result, 0, row), PixelAt(image, x, int64_t(y) + row), rowBytes);
    return result;
}

PNGImage::Image PNGImage::Scale(const Image& image, double scaleX, double scaleY)
{
    RequireWellFormed(image);
    if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
        throw std::invalid_argument("Scale factors must be greater than 0");
    // Fractions are dropped, so width 5 at factor 0.5 gives 2 columns, taken from source columns 0
    // and 2. A small enough factor gives an empty image, and the loops do not run.
    Image result = MakeImage(std::trunc(image.width * scaleX), std::trunc(image.height * scaleY), image.channels, 0);
    const size_t pixelBytes = static_cast<size_t>(image.channels);
    for (int32_t i = 0; i < result.height; ++i) {
        // Rounding may not carry a quotient past the last source row or column.
        const int64_t sourceRow = std::min<int64_t>(static_cast<int64_t>(i / scaleY), image.height - 1);
        for (int32_t j = 0; j < result.width; ++j) {
            const int64_t sourceColumn = std::min<int64_t>(static_cast<int64_t>(j / scaleX), image.width - 1);
            std::memcpy(PixelAt(result, j, i), PixelAt(image, sourceColumn, sourceRow), pixelBytes);
        }
    }
    return result;
}

PNGImage::Image PNGImage::Rotate(const Image& image, double degrees)
{
    RequireWellFormed(image);
    if (!std::isfinite(degrees))
        throw std::invalid_argument("The angle must be a finite number");
    const double theta = degrees * 3.1415926 / 180;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // The size of the upright box around the turned image, with fractions dropped: 4 × 2 pixels at
    // 90 degrees become 2 × 4.
    Image result = MakeImage(std::trunc(std::fabs(image.width * c) + std::fabs(image.height * s)),
        std::trunc(std::fabs(image.height * c) + std::fabs(image.width * s)), image.channels, 255);
    const int64_t sourceCentreX = image.width / 2;
    const int64_t sourceCentreY = image.height / 2;
    const int64_t centreX = result.width / 2;
    const int64_t centreY = result.height / 2;
    const size_t pixelBytes = static_cast<size_t>(image.channels);
    for (int32_t i = 0; i < result.height; ++i) {
        const double dy = static_cast<double>(i - centreY);
        for (int32_t j = 0; j < result.width; ++j) {
            const double dx = static_cast<double>(j - centreX);
            // Each target pixel is turned back to its source position, which leaves no holes as
            // pushing source pixels forward could. For 4 × 2 at 90 degrees, target (0, 0) has dx
            // -1 and dy -2 and gets source column 0, row 1: the bottom-left corner moves to the
            // top left. The conversion truncates towards zero, so a column a hair below 0 still
            // counts as 0.
            const auto sourceColumn = static_cast<int64_t>(dx * c + dy * s + sourceCentreX);
            const auto sourceRow = static_cast<int64_t>(dy * c - dx * s + sourceCentreY);
            // Positions outside the source are skipped and keep the 255 that MakeImage filled in.
            if (sourceColumn >= 0 && sourceColumn < image.width && sourceRow >= 0 && sourceRow < image.height)
                std::memcpy(PixelAt(result, j, i), PixelAt(image, sourceColumn, sourceRow), pixelBytes);
        }
    }
    return result;
}

PNGImage::Image PNGImage::Combine2x2(const Image& image)
{
    RequireWellFormed(image);
    // The result has four times the pixels, so a source above 2^25 pixels is refused here.
    Image result = MakeImage(image.width * 2.0, image.height * 2.0, image.channels, 0);
    const size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.channels);
    for (int32_t row = 0; row < image.height && rowBytes > 0; ++row) {
        const unsigned char* source = PixelAt(image, 0, row);
        // For a 3 × 2 source, row 1 goes to rows 1 and 3 of the result, each time at columns 0 and
        // 3.
        for (int64_t copyRow : {int64_t(row), int64_t(row) + image.height}) {
            std::memcpy(PixelAt(result, 0, copyRow), source, rowBytes);
            std::memcpy(PixelAt(result, image.width, copyRow), source, rowBytes);
        }
    }
    return result;
}
