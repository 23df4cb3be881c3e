/*
 * Finds a picture's format and pixel size from at most the first 65,536 bytes of its file, without
 * decoding pixels. GetFileInfo tries ReadPng, then ReadJpeg; each checks the signature itself and
 * fills the info only on success, so an unknown format leaves the defaults.
 */
#include "GX/ImageBase.h"

#include <array>
#include <cstdio>
#include <vector>

#include "Api/ErrorCodes.h"
#include "IO/Location.h"
#include "Platform/FileAccess.h"

namespace GX {

namespace {

constexpr std::array<unsigned char, 8> kPngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A JPEG frame header is found within this many bytes of the start, or not at all.
constexpr std::size_t kHeadBytes = 1 << 16;

// The bytes 01 2C give 1 * 256 + 44 = 300. More than four bytes would push the first ones out of
// the value.
UInt32 BigEndian(const unsigned char* bytes, int count)
{
    UInt32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

bool ReadPng(const std::vector<unsigned char>& head, ImageFileInfo& info)
{
    // The signature, then the IHDR chunk: length, type, width, height.
    if (head.size() < 24 || !std::equal(kPngSignature.begin(), kPngSignature.end(), head.begin()))
        return false;
    info = {ImageFormat::Png, BigEndian(&head[16], 4), BigEndian(&head[20], 4)};
    return true;
}

bool IsFrameMarker(unsigned char marker)
{
    // C4, C8 and CC lie inside the range but do not start a frame.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool ReadJpeg(const std::vector<unsigned char>& head, ImageFileInfo& info)
{
    if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8)
        return false;
    std::size_t at = 2;
    while (at + 9 <= head.size() && head[at] == 0xFF) {
        const unsigned char marker = head[at + 1];
        if (IsFrameMarker(marker)) {
            // A frame header stores the height before the width.
            info = {ImageFormat::Jpeg, BigEndian(&head[at + 7], 2), BigEndian(&head[at + 5], 2)};
            return true;
        }
        // A segment's length includes its own two bytes but not the marker's: from 2, a length of
        // 16 leads to 20.
        at += 2 + BigEndian(&head[at + 2], 2);
    }
    return false;
}

} // namespace

GSErrCode ImageBase::GetFileInfo(const IO::Location& file, ImageFileInfo* info)
{
    if (info == nullptr || file.IsEmpty())
        return APIERR_BADPARS;
    *info = ImageFileInfo{};
    FILE* in = Platform::OpenRegularStream(file.ToUtf8Path(), "rb");
    if (in == nullptr)
        return ImageFileNotReadable;
    std::vector<unsigned char> head(kHeadBytes);
    head.resize(std::fread(head.data(), 1, head.size(), in));
    std::fclose(in);
    return ReadPng(head, *info) || ReadJpeg(head, *info) ? NoError : ImageFormatUnknown;
}

} // namespace GX
