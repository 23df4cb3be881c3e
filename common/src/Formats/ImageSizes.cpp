#include "Formats/ImageSizes.h"

#include <hpdf.h>
#include <hpdf_image.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "Files/FileUtils.h"
#include "Files/NativePath.h"
#include "Platform/FileReads.h"
#include "Streams/FileOpen.h"
#include "Text/TextConversions.h"

namespace {

// The width and height fields of the PNG header chunk, after the 8-byte signature
// and the chunk's length and type.
constexpr long PngWidthOffset = 16;
constexpr size_t PngHeaderEnd = 24;

// What libharu's error handler saw. libharu is C: the handler only records the
// error, and the caller throws once libharu has returned and the document is freed.
struct HaruError {
    bool raised = false;
    HPDF_STATUS errorNumber = 0;
    HPDF_STATUS detailNumber = 0;
};

void RecordHaruError(HPDF_STATUS errorNumber, HPDF_STATUS detailNumber, void* userData)
{
    auto* error = static_cast<HaruError*>(userData);
    if (errorNumber == HPDF_FILE_OPEN_ERROR)
        std::printf("PDF library ERROR: Cannot open a file (detail_no = %u)\n", static_cast<unsigned>(detailNumber));
    else
        std::printf("PDF library ERROR: error_no = %04X, detail_no = %u\n", static_cast<unsigned>(errorNumber),
            static_cast<unsigned>(detailNumber));
    if (!error->raised) {
        error->raised = true;
        error->errorNumber = errorNumber;
        error->detailNumber = detailNumber;
    }
}

// The JPEG of the file, read through the platform layer and handed to the loader
// in memory: the loader's own open of a name would wait on a FIFO. What is not a
// regular file (a FIFO, a device) is not a JPEG: the loader takes nothing, as from a
// read that the stop or its bound ended. Any other file that cannot be read is the
// loader's file-open error, with the open's errno as its detail, as the loader
// reports a file it cannot open.
HPDF_Image LoadJpeg(HPDF_Doc document, const std::string& path, HaruError& error)
{
    std::string bytes;
    const Platform::FileRead read =
        Platform::ReadWholeFileWatchingStop(path, bytes, Platform::FileBounds::DocumentBytes);
    if (read == Platform::FileRead::Read)
        return HPDF_LoadJpegImageFromMem(document, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
            static_cast<HPDF_UINT>(bytes.size()));
    if (read == Platform::FileRead::Unreadable && errno != EINVAL)
        RecordHaruError(HPDF_FILE_OPEN_ERROR, static_cast<HPDF_STATUS>(errno), &error);
    return nullptr;
}

} // namespace

int CImageSizes::GetImageSizeFromFile(std::wstring path, int& width, int& height)
{
    width = height = 0;
    if (!CFileUtils::FileExists(path))
        return -1;
    if (path.find(L".png") != std::wstring::npos)
        return GetPNGSize(path, width, height);
    if (path.find(L".jpg") != std::wstring::npos || path.find(L".jpeg") != std::wstring::npos)
        return GetJPGSize(path, width, height);
    return -3;
}

int CImageSizes::GetPNGSize(std::wstring path, int& width, int& height)
{
    width = height = 0;
    FILE* file = StreamFiles::OpenStdioFile(path, "rb");
    if (file == nullptr)
        return -1;
    unsigned char fields[PngHeaderEnd - PngWidthOffset] = {};
    const bool read = std::fseek(file, PngWidthOffset, SEEK_SET) == 0
        && std::fread(fields, 1, sizeof fields, file) == sizeof fields;
    std::fclose(file);
    if (!read)
        return -1;
    width = static_cast<int>(CTextConversions::GetBigEndian32(fields));
    height = static_cast<int>(CTextConversions::GetBigEndian32(fields + 4));
    return 0;
}

int CImageSizes::GetJPGSize(std::wstring path, int& width, int& height)
{
    width = height = 0;
    if (!CFileUtils::FileExists(path))
        return -1;
    HaruError error;
    HPDF_Doc document = HPDF_New(RecordHaruError, &error);
    if (document == nullptr)
        throw std::runtime_error("PDF library error occurred");
    HPDF_Image image = LoadJpeg(document, NativePath(path), error);
    int result = -2;
    if (!error.raised && image != nullptr && HPDF_Image_Validate(image)) {
        width = static_cast<int>(HPDF_Image_GetWidth(image));
        height = static_cast<int>(HPDF_Image_GetHeight(image));
        result = 0;
    }
    HPDF_Free(document);
    if (error.raised)
        throw std::runtime_error("PDF library error occurred");
    return result;
}
