/*
 * Works through a folder in two passes: the first finds the scale in the ".svg" files, the second
 * converts and crops each ".vfk" file. The scale must come first, because the conversion writes
 * ".svg" files beside its sources and they would be read as drawings too. Each pass walks a list
 * made before it begins, so files created or deleted on the way do not disturb it.
 */
#include "Addon/FilePreprocessor.h"

#include <exception>
#include <vector>

#include "Addon/CKXDummyProgressListener.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CDocumentXMLParser.h"
#include "Drawing/DrawingCrop.h"
#include "Drawing/VfkMapData.h"
#include "Drawing/VfkParser.h"
#include "Drawing/VfkSvgWriter.h"
#include "Library/utils.h"

namespace {

const char* const kScope = "FilePreprocessor::PreprocessFilesOfDirectory";

// The sort order matters to ReadDrawingScale, where the last drawing decides.
std::vector<std::wstring> SortedFiles(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    CUtils::GetFilesInDirectory(files, folder);
    CUtils::SortFileNamesByExtensions(files);
    return files;
}

} // namespace

bool FilePreprocessor::PreprocessFilesOfDirectory(const std::wstring& folder)
{
    KX_LOG_AS(false, kScope, "FileProcessor::PreprocessFilesOfDirectory path: {0}", folder);
    // The try block encloses the whole loop, so an error in one file also skips the files after
    // it.
    try {
        const int scale = ReadDrawingScale(folder);
        for (const std::wstring& file : SortedFiles(folder)) {
            if (EndsWith(file, L".vfk"))
                ConvertAndCrop(file, scale);
        }
    } catch (const KXException& exception) {
        KX_LOG_AS(true, kScope, "Error - KXException in PreprocessFilesOfDirectory {0}", exception.ToString(0, false));
    } catch (const std::exception& exception) {
        KX_LOG_AS(true, kScope, "Error - std::exception in PreprocessFilesOfDirectory {0}", exception.what());
    } catch (...) {
        KX_LOG_AS(true, kScope, "Error - Exception while processing request");
    }
    return true;
}

int FilePreprocessor::ReadDrawingScale(const std::wstring& folder)
{
    int scale = 1;
    for (const std::wstring& file : SortedFiles(folder)) {
        if (!EndsWith(file, L".svg"))
            continue;
        CDocumentXMLParser parser(file, nullptr);
        for (const CACDocument* document : parser.GetDocuments()) {
            // The fraction is cut off and zero becomes 1: 2.9 gives 2, and 0.5 gives 1. Each
            // document replaces the value before it, so 50 followed by 0.5 ends as 1.
            const int truncated = static_cast<int>(document->unitsScale);
            scale = truncated == 0 ? 1 : truncated;
        }
    }
    return scale;
}

void FilePreprocessor::ConvertAndCrop(const std::wstring& vfkPath, int scale)
{
    std::wstring svgPath;
    if (!ConvertVfkToSvg(vfkPath, svgPath, scale))
        return;
    CKXDummyProgressListener listener;
    const CropResult crop = CropDrawing(svgPath, listener);
    // Both sources are deleted only once the cropped copy exists; any other outcome keeps them.
    if (crop.outcome != CropOutcome::Cropped)
        return;
    CUtils::DeleteFileKX(svgPath);
    CUtils::DeleteFileKX(vfkPath);
}

bool FilePreprocessor::ConvertVfkToSvg(const std::wstring& vfkPath, std::wstring& svgPath, int scale)
{
    VfkMapData map;
    CKXDummyProgressListener listener;
    if (!VfkParser::ParseFile(vfkPath, map, &listener))
        return false;
    // Only the part after the last dot is replaced: "parcels.v2.vfk" becomes "parcels.v2.svg".
    const size_t dot = vfkPath.rfind(L'.');
    svgPath = (dot == std::wstring::npos ? vfkPath : vfkPath.substr(0, dot)) + L".svg";
    return VfkSvgWriter::Write(map, svgPath, scale, false, 0, 0);
}

// The comparison is case-sensitive, so "MAP.VFK" is not taken. The size test comes first because
// the unsigned subtraction would wrap round for a path shorter than the suffix.
bool FilePreprocessor::EndsWith(const std::wstring& path, const std::wstring& suffix)
{
    return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}
