#pragma once
// The reader of a material-catalogue file (XML downloaded from the maker's web
// catalogue): fills, surface materials, building materials, composites and profiles
// are found by element name anywhere in the document, depth first in document
// order (an item inside another item counts too), and read into their records.
// It also turns catalogue data into user-data documents: the data of one item
// found by a path, the data of a composite record and the free attributes of a
// record, and writes the ETICS and boundary-condition data in the form read back.
//
// Within an item the children are visited in document order: a later element of a
// name overwrites what an earlier one set, list elements append. Children are
// recognised by their exact names; four names of the catalogue are known only by
// their 31-multiplier hash and are recognised by it. A child of a building material
// or a composite that no rule names and that has text becomes a free attribute.
// Numbers that do not parse read as 0. The reader throws nothing of its own and
// logs nothing of its own (a file that cannot be loaded is logged by the loader).
//
// The catalogue document is never changed after loading: GetUserData copies what it
// writes, so one item can be asked for any number of times.
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Catalogue/BuildingMaterialStruct.h"
#include "Catalogue/CompositeStruct.h"
#include "Catalogue/FillStruct.h"
#include "Catalogue/MaterialStruct.h"
#include "Catalogue/ProfileStruct.h"
#include "Formats/CXMLParser.h"
#include "Library/DLLExport.h"

class KorvexUserData;
class MKXProgressListener;

class DLLExport CMaterialXMLParser : public CXMLParser {
public:
    CMaterialXMLParser();
    ~CMaterialXMLParser() override;

    // Loads the file and reads its items, appending them to the lists. Returns the
    // loaded document (owned by the reader), or null when the file cannot be loaded,
    // the lists then untouched. The listener receives the progress of the profiles'
    // vector images only.
    TiXmlDocument* Parse(const std::wstring& path, MKXProgressListener& listener);
    // True when the last Parse found at least one item.
    bool HasData() const { return m_hasData; }

    // The lists stay valid, and so do the fills, until the reader is destroyed.
    const std::vector<std::unique_ptr<FillStruct>>& GetFills() const { return m_fills; }
    const std::vector<MaterialStruct>& GetMaterials() const { return m_materials; }
    const std::vector<BuildingMaterialStruct>& GetBuildingMaterials() const { return m_buildingMaterials; }
    const std::vector<CompositeStruct>& GetComposites() const { return m_composites; }
    const std::vector<ProfileStruct>& GetProfiles() const { return m_profiles; }

    // Writes the user data of the item at the path into data. The path names child
    // elements from the root element down (the root itself unnamed), parts split at
    // "/" and trimmed, empty parts dropped; "name[i]" is the i-th (from 0) child of
    // that name, an index that is no number counting as 0. False, data untouched,
    // when there is no document or the path leads nowhere; the empty path is the
    // root element. A file that failed to load has no items to ask for.
    bool GetUserData(const std::wstring& path, KorvexUserData& data);

    // Reads an "Etics" element: texts with their defaults, the panel size (a comma
    // counts as the decimal point in a text without "."), and the anchors.
    static void ProcessEtics(const TiXmlElement* element, EticsStruct& etics);
    // Writes ETICS data in the form that ProcessEtics reads; the panel width and
    // height only when they are not 0. Anchors are appended to "Anchors".
    static void DumpEtics(const EticsStruct& etics, TiXmlElement& element);
    // Replaces the element's children (its attributes stay) by the condition.
    static void DumpBoundaryConditions(const BoundaryCondition& condition, TiXmlElement& element);
    static void AddAnchor(TiXmlElement& parent, const SandwichAnchor& anchor);
    // Writes the composite's IFC, thermal and ETICS blocks, free attributes,
    // property sets and identifying properties into data.
    static void FillCompositeStructUserData(const CompositeStruct& composite, KorvexUserData& data);
    // Writes the free attributes as unique properties (type "remove" removes the
    // property) and replaces the property sets by the holder's.
    static void SetPropertiesUserData(const KXFreeAttributeHolder& holder, KorvexUserData& data);

private:
    void ReadItems(MKXProgressListener& listener);

    std::vector<std::unique_ptr<FillStruct>> m_fills;
    std::vector<MaterialStruct> m_materials;
    std::vector<BuildingMaterialStruct> m_buildingMaterials;
    std::vector<CompositeStruct> m_composites;
    std::vector<ProfileStruct> m_profiles;
    bool m_hasData = false;
};
