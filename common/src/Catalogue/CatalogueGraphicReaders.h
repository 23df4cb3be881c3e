#pragma once
// Readers of the catalogue items that describe what a host attribute looks like:
// fills, surface materials and profiles with their vector images. Internal to the
// library.
#include <memory>

#include <tinyxml.h>

#include "Catalogue/FillStruct.h"
#include "Catalogue/MaterialStruct.h"
#include "Catalogue/ProfileStruct.h"

class MKXProgressListener;

namespace CatalogueGraphicReaders {

// A "Fill" element; its name is the part of the "Name" attribute after the last "_".
std::unique_ptr<FillStruct> ReadFill(const TiXmlElement& element);
// A "Material" element.
MaterialStruct ReadSurfaceMaterial(const TiXmlElement& element);
// A "Profile" element; every "VectorImage" child is read by the drawing-dialect
// reader into the one image document (null when there is none), reporting its
// progress to the listener.
ProfileStruct ReadProfile(TiXmlElement& element, MKXProgressListener& listener);

} // namespace CatalogueGraphicReaders
