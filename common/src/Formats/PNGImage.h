#pragma once
// Reading a PNG file into 8-bit RGBA pixels, writing RGBA pixels as a PNG file, and
// cutting, scaling, rotating and tiling images in memory.
//
// Images from outside are decoded only up to MaxPixels pixels (and libpng's own
// limits on width, height and chunk sizes); a larger or damaged file fails like
// any other decoding error. The transformations refuse rectangles outside their
// source, factors that are not positive and results above MaxPixels
// (std::invalid_argument).
#include <cstdint>
#include <string>
#include <vector>

#include "Library/DLLExport.h"

class DLLExport PNGImage {
public:
    PNGImage() = delete;

    struct Image {
        // Rows from the top, each width × channels bytes without padding; within a
        // pixel red, green, blue, alpha.
        std::vector<unsigned char> pixels;
        int32_t width = 0;
        int32_t height = 0;
        int32_t channels = 0; // 4 for every image that Read returns
    };

    // 2^27 pixels: half a gigabyte of RGBA.
    static constexpr int64_t MaxPixels = int64_t(1) << 27;
    // libpng's limit on width and height.
    static constexpr uint32_t MaxSide = 1u << 20;

    // Throws std::runtime_error "Failed to open file for reading", "Failed to create
    // PNG read struct", "Failed to create PNG info struct", and for every decoding
    // error (a damaged or truncated file, an image above the limits) "Failed to set
    // PNG jump buffer".
    static Image Read(const std::wstring& path);
    // Writes an RGBA image (channels 4, width × height × 4 bytes). The file is
    // replaced whole or not at all. Throws std::runtime_error "Failed to open file
    // for writing", "Failed to create PNG write struct", "Failed to create PNG info
    // struct", and "Failed to set PNG jump buffer" for every encoding error (an
    // image that is not RGBA of its size among them).
    static void Write(const std::wstring& path, const Image& image);

    // The rectangle with top-left corner (x, y) and the given size.
    static Image Crop(const Image& image, int x, int y, int width, int height);
    // Nearest-neighbour resampling by factors greater than 0.
    static Image Scale(const Image& image, double scaleX, double scaleY);
    // Rotation about the centre (clockwise on screen for positive degrees) into an
    // enlarged image whose uncovered pixels are 255 in every channel.
    static Image Rotate(const Image& image, double degrees);
    // Twice the width and height: four copies of the source.
    static Image Combine2x2(const Image& image);
};
