/*
 * Loads a drawing, collects what lies outside its clip box and saves a copy without it. The parser
 * owns the XML tree and the documents that the processor walks, so it must live until the copy is
 * saved. Removals from all documents are gathered in one list and applied in a single save.
 */
#include "Drawing/DrawingCrop.h"

#include <memory>

#include "Addon/CKXDummyProgressListener.h"
#include "Config/KXLogger.h"
#include "Drawing/CCommonDocumentProcessor.h"
#include "Drawing/CDocumentXMLParser.h"
#include "Drawing/RemovalList.h"

std::wstring CroppedDrawingPath(const std::wstring& path)
{
    const size_t separator = path.find_last_of(L"/\\");
    const size_t dot = path.rfind(L'.');
    // A dot before the last separator belongs to a folder: "maps.v2/plan" becomes
    // "maps.v2/plan_cropped.svg".
    const bool hasExtension = dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator);
    return (hasExtension ? path.substr(0, dot) : path) + L"_cropped.svg";
}

CropResult CropDrawing(const std::wstring& path, MKXProgressListener& listener)
{
    CropResult result;
    CKXDummyProgressListener quiet;
    CDocumentXMLParser parser;
    TiXmlDocument* xml = parser.Parse(path, &quiet);
    if (xml == nullptr) {
        result.outcome = CropOutcome::Failed;
        return result;
    }
    result.croppedPath = CroppedDrawingPath(path);
    const TACBoundingBox clip = parser.ParseClip();
    // The outcome is still NotCropped here, and the path is already set although no file is
    // written.
    if (clip.IsEmpty())
        return result;
    std::unique_ptr<CCommonDocumentProcessor> processor(CCommonDocumentProcessor::Create());
    if (!processor) {
        KX_LOG(true, "No memory to crop the drawing {0}", path);
        result.outcome = CropOutcome::Failed;
        return result;
    }
    const TACTransformation transformation = parser.ParseTransformation();
    // The documents of nested "svg" elements share nodes: every document is walked
    // on the whole tree before anything is removed, and each node is removed once.
    RemovalList removals;
    for (CACDocument* document : parser.GetDocuments()) {
        double maxTextSize = 0.0;
        std::vector<TTextureImageInfo> pictures;
        // Measuring comes first, as the walk below is passed the same maxTextSize, which starts at
        // 0 for each document.
        processor->GetDocumentAABB(*document, 1.0, transformation, maxTextSize, clip);
        if (processor->CreateDocument(*document, std::string(), 1.0, transformation, false, false, maxTextSize,
                pictures, listener, 0, clip) != 0) {
            // A walk cut short has not found everything outside: no copy.
            KX_LOG(false, "Cropping the drawing {0} was cancelled", path);
            result.outcome = CropOutcome::Failed;
            return result;
        }
        removals.Merge(processor->GetXMLNodesOutsideCrop());
    }
    // The tree in memory is changed by this call, so nothing may walk the documents afterwards.
    const bool saved = CDocumentXMLParser::SaveCopyWithoutNodes(*xml, removals.Items(), result.croppedPath);
    result.outcome = saved ? CropOutcome::Cropped : CropOutcome::Failed;
    return result;
}
