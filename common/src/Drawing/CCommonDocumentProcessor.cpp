/*
 * Creates the processor and starts its run by passing all arguments unchanged to
 * CreateDocumentInternal, whose result it returns.
 */
#include "Drawing/CCommonDocumentProcessor.h"

#include <new>

CCommonDocumentProcessor* CCommonDocumentProcessor::Create()
{
    // The constructor is private, so callers get a processor here; the nothrow form reports a
    // failed allocation as null, not as an exception.
    return new (std::nothrow) CCommonDocumentProcessor();
}

CCommonDocumentProcessor::~CCommonDocumentProcessor() = default;

int CCommonDocumentProcessor::CreateDocument(CACDocument& document, const std::string& name, double scale,
    const TACTransformation& transformation, bool boxOnly, bool createShapes, double& maxTextSize,
    std::vector<TTextureImageInfo>& pictures, MKXProgressListener& listener, int32_t reserved,
    const TACBoundingBox& clip)
{
    return CreateDocumentInternal(document, name, scale, transformation, boxOnly, createShapes, maxTextSize,
        pictures, listener, reserved, clip);
}
