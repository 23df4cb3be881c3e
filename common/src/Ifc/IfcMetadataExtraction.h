#pragma once
// Copies the property sets, element quantities and materials of an IFC model into
// an XML metadata document that describes the same model. The document's root
// "ifc" (with "xmlns:xlink") holds four sections:
//   "properties"     one "IfcPropertySet" (id, Name) per property set, holding its
//                    single-value properties ("IfcPropertySingleValue");
//   "quantities"     one "IfcElementQuantity" (id, Name, MethodOfMeasurement) per
//                    element quantity, holding its quantities;
//   "materials"      "IfcMaterial" (Name) elements holding references to the sets
//                    defined for that material;
//   "decomposition"  the spatial tree "IfcProject" / "IfcSite" / "IfcBuilding" /
//                    "IfcBuildingStorey" / objects (any name, "id" the GUID), where
//                    an object's "IfcOpeningElement" children hold, as their first
//                    child element, the objects that fill them.
// A reference is an element named like what it points to, with "xlink:href": "#"
// and the set's GUID, or "#IfcMaterialLayerSet_<id>" / "#IfcMaterialLayerSetUsage_<id>"
// for the material of an object's type.
//
// The extraction never builds the tree: a set is added only when one of its
// objects stands in the tree or it belongs to a material. Definitions and object
// references are added once however often it runs; a reference under a material
// is added on every run. Numbers are written as "%g" writes them in the C locale,
// texts as UTF-8. The model is only read.
//
// A complex quantity that lists itself, directly or through others, is left out
// where it would stand inside itself; complex quantities nest at most
// MaxComplexQuantityDepth levels, and one definition holds at most as many
// quantities as the model has records, so no model makes the document grow
// without bound.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <tinyxml.h>

class StepFile;
class StepRecord;

class IfcMetadataExtraction {
public:
    // Complex quantities nest at most this deep inside a definition.
    static constexpr int MaxComplexQuantityDepth = 32;

    // Extends the document (which must outlive the extraction) with the model.
    IfcMetadataExtraction(StepFile& model, TiXmlDocument& document);
    ~IfcMetadataExtraction();
    IfcMetadataExtraction(const IfcMetadataExtraction&) = delete;
    IfcMetadataExtraction& operator=(const IfcMetadataExtraction&) = delete;

    void Run();

    // Loads the metadata file, extends it and saves it through a temporary file
    // beside it. Only a missing file starts afresh (a document with a UTF-8
    // declaration); one that exists and does not load fails with KXException
    // (TinyXML's error id and description) before anything is written. A failed
    // save fails with KXException (TinyXML's "Failed to open file") and leaves the
    // old file as it was.
    static void ExtendFile(StepFile& model, const std::wstring& path);

private:
    struct Sections;

    void AddSetRelation(const StepRecord& relation);
    void AddDefinition(const StepRecord& set, bool quantities, const std::string& guid);
    std::unordered_map<int64_t, const StepRecord*> TypingsByType();
    void AddTypeMaterials();
    void PlaceTypeMaterial(int64_t objectId, int64_t materialId);

    StepFile& m_model;
    std::unique_ptr<Sections> m_sections;
};
