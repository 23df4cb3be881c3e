/*
 * Answers each mesh request with APIERR_GENERAL and does not touch its arguments.
 */
#include "DocumentCreator/CACDocumentCreator.h"

#include "Api/ErrorCodes.h"

int CACDocumentCreator::CreateMesh(GeoMesh&, const TTextureImageInfo*, const std::wstring&, MKXProgressListener&,
    const TACTransformation&)
{
    return APIERR_GENERAL;
}
