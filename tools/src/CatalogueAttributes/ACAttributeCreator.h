#pragma once
// Turns the records of one material catalogue into host attributes: fills,
// surface materials, building materials, profiles and composites (with their
// favourites and their assignment to the selected elements), and finds the
// nearest host pen of a colour for the drawing import.
//
// Per attribute kind it remembers which host index each catalogue index received,
// so that later records refer to the attributes made from the same catalogue (a
// catalogue index the map lacks is used unchanged). Every create follows the same
// rules: the record's name, written to `nameOut`; an attribute of that name that
// compares the same is re-used (the answer is then APIERR_ATTREXIST, or 0 where
// noted); a different one makes the create try again under the name followed by
// " (1)", " (2)" and so on, up to " (99)", after which the answer is
// APIERR_NAMEALREADYUSED. Every definition handle is released before returning.
// Main thread only; the maps live as long as the creator.
#include <cstdint>
#include <map>
#include <string>

#include "CatalogueAttributes/NearestPen.h"
#include "GS/GSTypes.h"

struct API_Attribute;
struct API_AttributeDefExt;
struct BuildingMaterialStruct;
struct CompositeStruct;
struct FillStruct;
struct MaterialStruct;
struct ProfileStruct;
namespace Host {
struct AttributeHeader;
}

class ACAttributeCreator {
public:
    using IndexMap = std::map<int32_t, int32_t>;

    // The host index of a catalogue index: the map's, else the catalogue index itself.
    static int32_t Lookup(const IndexMap& map, int32_t catalogueIndex);

    GSErrCode CreateFill(const FillStruct& record, std::wstring& nameOut, int32_t attempt = 0);
    GSErrCode CreateSurfaceMaterial(const MaterialStruct& record, std::wstring& nameOut, int32_t attempt = 0);
    // Also stores the record's catalogue data with the attribute; a failed store is
    // logged and does not change the answer (0 for a new attribute).
    GSErrCode CreateBuildingMaterial(const BuildingMaterialStruct& record, std::wstring& nameOut, int32_t attempt = 0);
    // 0 also when an identical profile is re-used.
    GSErrCode CreateProfile(const ProfileStruct& record, std::wstring& nameOut, int32_t attempt = 0);
    // Warnings for the user (user data not stored, favourite not set) are appended to `report`.
    GSErrCode CreateComposite(const CompositeStruct& record, std::wstring& nameOut, std::wstring& report, int32_t attempt = 0);
    // A favourite of the composite for each element kind its use flags name.
    GSErrCode AddCompositeFavorites(const CompositeStruct& record, const std::wstring& name);
    // Gives the selected walls, slabs, roofs and shells that the composite's use
    // flags name the composite, in one undo step; -1 when this creator did not make
    // the composite. Throws KXException when the host refuses the undo step.
    GSErrCode AssignCompositeToSelection(const CompositeStruct& record, std::wstring& nameOut, int32_t& changedCount);

    // The building material's catalogue data (free attributes, id, version) as its
    // user data: a fresh attribute's is written, an existing one's only when it changed.
    GSErrCode SetBuildingMaterialAdditionalAttributes(const Host::AttributeHeader& header,
        const BuildingMaterialStruct& record, bool fresh);

    Int16 GetNearestPen(const NearestPen::RGBColor& color) { return m_nearestPen.Find(color); }
    // Off: the pen table is read on every call (to compare, and to measure).
    void SetNearestPenCache(bool cached) { m_nearestPen.SetCached(cached); }

    static bool IsSameComposite(const API_Attribute& newAttribute, const API_Attribute& existing,
        const API_AttributeDefExt& newDefinition);
    // Runs the self-updater for the host "ArchiCAD" when an update is stored.
    static void RunUpdater();

    IndexMap fillIndexMap;
    // Also the replacement map of source materials: source index to host index.
    IndexMap materialIndexMap;
    IndexMap buildingMaterialIndexMap;
    IndexMap compositeIndexMap;
    IndexMap profileIndexMap;

private:
    // One attempt under one name: done with a code, or try the next name.
    struct Attempt {
        GSErrCode code;
        bool retry;
    };
    template <typename One>
    GSErrCode Numbered(int32_t attempt, const char* function, const char* errorLine, const std::wstring& nameOut, One one);

    Attempt FillAttempt(const FillStruct& record, std::wstring& nameOut, int32_t attempt);
    Attempt SurfaceMaterialAttempt(const MaterialStruct& record, std::wstring& nameOut, int32_t attempt);
    Attempt BuildingMaterialAttempt(const BuildingMaterialStruct& record, std::wstring& nameOut, int32_t attempt);
    Attempt ProfileAttempt(const ProfileStruct& record, std::wstring& nameOut, int32_t attempt);
    Attempt CompositeAttempt(const CompositeStruct& record, std::wstring& nameOut, std::wstring& report, int32_t attempt);
    GSErrCode CompositeMade(const CompositeStruct& record, const Host::AttributeHeader& header, const std::wstring& name,
        std::wstring& report);
    GSErrCode CompositeReused(const CompositeStruct& record, const Host::AttributeHeader& header, const std::wstring& name,
        std::wstring& report);
    void StoreBuildingMaterialData(const Host::AttributeHeader& header, const BuildingMaterialStruct& record, bool fresh,
        const std::wstring& name);

    NearestPen::Finder m_nearestPen;
};

// The nearest pen of a colour 0xRRGGBB (the upper byte ignored).
Int16 GetNearestPenForRGB(ACAttributeCreator& creator, UInt32 packedColor);
Int16 GetNearestPen(ACAttributeCreator& creator, const NearestPen::RGBColor& color);
