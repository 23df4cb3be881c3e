#pragma once
// A profile's drawing as a host vector image: each line of the drawing becomes a
// line record and each path a profile hatch, with the settings the drawing's
// elements carry in their attributes whose names begin with "AC" (hatch and edge
// values; fills, building materials and surface materials given by catalogue
// index are mapped to the host attributes the creator made of them).
#include "GS/GSTypes.h"

class ACAttributeCreator;
class CACDocument;
class VectorImage;

// Fills the empty image; APIERR_BADPARS when the host's vector-image types refuse a record.
GSErrCode BuildProfileVectorImage(const ACAttributeCreator& creator, VectorImage& vectorImage, const CACDocument& document);
