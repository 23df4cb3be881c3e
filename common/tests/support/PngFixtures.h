#pragma once
// PNG files for tests, written with libpng in any colour type and bit depth, and
// PNG byte streams put together chunk by chunk (for headers libpng would refuse
// to write).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvex::test {

struct PngLayout {
    uint32_t width = 1;
    uint32_t height = 1;
    int colorType = 6; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    // Row after row, packed as libpng expects them for the colour type and depth
    // (16-bit samples big-endian).
    std::string rows{};
    std::string palette{}; // RGB triples, for palette images
    std::string alphas{};  // the tRNS entries of a palette image
};

// Writes the PNG file; fails the test when libpng reports an error.
void WritePng(const std::filesystem::path& path, const PngLayout& layout);
// The bytes of the PNG file WritePng would write.
std::string EncodePng(const PngLayout& layout);

// A chunk with its length, type and CRC.
std::string PngChunk(const std::string& type, const std::string& data);
// The signature, a header chunk of the given size (8-bit RGBA), an image data chunk
// of compressed zero bytes (all rows of a small image, the first kilobyte of a
// large one), and the end chunk.
std::string PngWithHeader(uint32_t width, uint32_t height);

} // namespace korvex::test
