#pragma once
// The width and height of PNG and JPEG files without decoding them: the PNG header
// is read directly, the JPEG size comes from libharu's JPEG loader. Reached as
// CUtils::... (utils.h).
//
// Results: 0 success, -1 a missing or unreadable file (or a PNG file too short to
// hold its header), -2 a JPEG that the loader does not take for a valid image, -3 a
// name that is neither PNG nor JPEG. JPEG loader errors throw std::runtime_error
// "PDF library error occurred". Width and height are set to 0 first.
#include <string>

#include "Library/DLLExport.h"

class DLLExport CImageSizes {
public:
    // Chosen by the name: ".png" anywhere in it, else ".jpg" or ".jpeg" (as written,
    // case-sensitive).
    static int GetImageSizeFromFile(std::wstring path, int& width, int& height);
    static int GetPNGSize(std::wstring path, int& width, int& height);
    static int GetJPGSize(std::wstring path, int& width, int& height);
};
