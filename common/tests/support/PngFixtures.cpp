/*
 * Makes PNG images in memory in two ways. EncodePng lets libpng write a real image from a layout,
 * while PngWithHeader assembles the chunks by hand, so a header can state dimensions its pixel
 * data does not fill. Errors in libpng jump back into Encode, which is why EncodePng owns all the
 * objects and frees them after either outcome.
 */
#include "support/PngFixtures.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>

#include "support/TempDir.h"

namespace korvex::test {

namespace {

void Append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

std::string BigEndian32(uint32_t value)
{
    // PNG stores its integers with the highest byte first: 0x01020304 becomes the bytes 1, 2, 3,
    // 4.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
        static_cast<char>(value)};
}

// Encodes with libpng; false when libpng reported an error. The objects that live
// across the jump are made by the caller.
bool Encode(png_structp png, png_infop info, const PngLayout& layout, std::vector<png_bytep>& rows, std::string& out)
{
    // libpng reports an error by jumping back here, where setjmp then returns nonzero. The jump
    // skips destructors, so no object that needs one may be created below this line.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
        layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    // A palette entry is three bytes, red, green and blue, so a palette of 6 bytes has 2 entries.
    if (!layout.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(layout.palette.data()),
            static_cast<int>(layout.palette.size() / 3));
    if (!layout.alphas.empty())
        png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(layout.alphas.data()),
            static_cast<int>(layout.alphas.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // The layout must hold exactly height rows of the size libpng computes; 3 pixels of 8-bit RGBA
    // make 12 bytes a row. png_error does not return, so the loop below never points outside the
    // data.
    if (layout.rows.size() != rowBytes * layout.height)
        png_error(png, "the rows do not match the header");
    for (uint32_t row = 0; row < layout.height; ++row)
        rows.push_back(reinterpret_cast<png_bytep>(const_cast<char*>(layout.rows.data())) + row * rowBytes);
    // Writing the whole image at once lets libpng make the passes of an interlaced image itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::string EncodePng(const PngLayout& layout)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    std::string out;
    const bool encoded = Encode(png, info, layout, rows, out);
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(encoded) << "libpng could not write the test image";
    return out;
}

void WritePng(const std::filesystem::path& path, const PngLayout& layout)
{
    WriteFile(path, EncodePng(layout));
}

std::string PngChunk(const std::string& type, const std::string& data)
{
    // The checksum covers the type and the data but not the length, which counts the data alone.
    const std::string typed = type + data;
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    return BigEndian32(static_cast<uint32_t>(data.size())) + typed + BigEndian32(crc);
}

// A 2 by 2 image gets (2 * 4 + 1) * 2 = 18 bytes of pixel data, which is complete. One of 1000 by
// 1000 would need 4001000 but gets 1024, so a huge stated size costs no memory here.
std::string PngWithHeader(uint32_t width, uint32_t height)
{
    const std::string signature = "\x89PNG\r\n\x1a\n";
    // The length 5 is given because the literal contains null bytes, at which a plain conversion
    // to string would stop.
    const std::string header = BigEndian32(width) + BigEndian32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // Rows of zeros, each with its filter byte, as far as a small image needs them.
    const std::string zeros(std::min<size_t>((size_t(width) * 4 + 1) * height, 1024), '\0');
    uLongf size = compressBound(zeros.size());
    std::string compressed(size, '\0');
    compress(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(zeros.data()),
        zeros.size());
    // compress replaces the upper bound in size with the length it really wrote, and the rest of
    // the buffer must not enter the chunk.
    compressed.resize(size);
    return signature + PngChunk("IHDR", header) + PngChunk("IDAT", compressed) + PngChunk("IEND", "");
}

} // namespace korvex::test
