// Drawings from outside: whatever a file holds, the dialect reader builds its
// documents without crashing, every listed element belongs to its document, and
// the companion files read as a box and a transformation. Each document is then
// walked by the creator that creates nothing, against the clip read from the input
// (and against a fixed one), and the drawing is cropped with the removals of all
// documents. The value grammars (path data, points, transform lists) also get the
// raw input directly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Addon/CKXDummyProgressListener.h"
#include "Drawing/CACBlock.h"
#include "Drawing/CACPath.h"
#include "Drawing/CCommonDocumentProcessor.h"
#include "Drawing/CDocumentXMLParser.h"
#include "Drawing/RemovalList.h"
#include "Drawing/DialectValues.h"
#include "Library/utils.h"
#include "support/FuzzDataRoot.h"
#include "support/FuzzFile.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckList(const CACDocument& document, const std::vector<CACDocumentElement*>& list,
    const std::set<const CACDocumentElement*>& owned)
{
    for (const CACDocumentElement* element : list) {
        Require(owned.count(element) == 1);
        Require(&element->document == &document);
        if (const auto* path = dynamic_cast<const CACPath*>(element)) {
            size_t segments = 0;
            for (const TACSubPath& subpath : path->subpaths) {
                Require(!subpath.segments.empty());
                segments += subpath.segments.size();
            }
            Require(static_cast<size_t>(path->segmentCount) == segments);
        }
    }
}

void CheckDocument(const CACDocument& document)
{
    const std::set<const CACDocumentElement*> owned(document.ownedElements.begin(), document.ownedElements.end());
    CheckList(document, document.elements, owned);
    for (const auto& [id, block] : document.blocks) {
        Require(block->id == id);
        CheckList(document, block->blockElements, owned);
    }
}

// Walks every document against the clip and, when asked, saves the drawing without
// the nodes found outside (after which the documents must not be walked again).
void Crop(CDocumentXMLParser& parser, const TACBoundingBox& clip, const TACTransformation& transformation, bool save)
{
    std::unique_ptr<CCommonDocumentProcessor> processor(CCommonDocumentProcessor::Create());
    Require(processor != nullptr);
    CKXDummyProgressListener listener;
    RemovalList removals;
    for (CACDocument* document : parser.GetDocuments()) {
        double maxTextSize = 0.0;
        std::vector<TTextureImageInfo> pictures;
        processor->GetDocumentAABB(*document, 1.0, transformation, maxTextSize, clip);
        Require(processor->CreateDocument(*document, std::string(), 1.0, transformation, false, true, maxTextSize,
                    pictures, listener, 0, clip) == 0);
        removals.Merge(processor->GetXMLNodesOutsideCrop());
    }
    if (save && !parser.GetDocuments().empty())
        CDocumentXMLParser::SaveCopyWithoutNodes(*parser.GetDocuments().front()->xmlDocument, removals.Items(),
            CUtils::StringUTF8ToWstring((FuzzDataRoot() / "drawing_cropped.svg").string()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    CACDocument scratch(L"values");
    // The document frees the elements constructed for it.
    DialectValues::ParsePathData(text, *new CACPath(scratch));
    DialectValues::ParsePoints(text);
    TACTransformation transformation;
    DialectValues::ComposeTransformList(text, transformation);
    CDocumentXMLParser::RGBFromColorName(text);

    const std::filesystem::path file = FuzzDataRoot() / "drawing.svg";
    WriteFuzzFile(file, text);
    WriteFuzzFile(FuzzDataRoot() / "drawing.clip", text);
    WriteFuzzFile(FuzzDataRoot() / "drawing.transform", text);
    CDocumentXMLParser parser;
    if (parser.Parse(CUtils::StringUTF8ToWstring(file.string()), nullptr) != nullptr)
        for (const CACDocument* document : parser.GetDocuments())
            CheckDocument(*document);
    const TACBoundingBox clip = parser.ParseClip();
    const TACTransformation companion = parser.ParseTransformation();
    TACBoundingBox fixed;
    fixed.minX = fixed.minY = fixed.minZ = -10.0;
    fixed.maxX = fixed.maxY = fixed.maxZ = 10.0;
    Crop(parser, fixed, TACTransformation{}, false);
    Crop(parser, clip, companion, true);
    return 0;
}
