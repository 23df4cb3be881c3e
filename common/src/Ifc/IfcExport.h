#pragma once
// Decorates an IFC file that the host exported with what its own export leaves
// out, and gathers the quantities report that goes beside it.
//
// For every element of twelve kinds (walls, windows, doors, openings, skylights,
// slabs, beams, columns, roofs, shells, lamps and objects, in that order) it reads
// the element's record through the element handler, finds the element's IFC record
// by its Tag and adds quantity sets ("BaseQuantities", "Component Quantities") and
// property sets ("Object instance", "Object parameters", the element's IFC property
// sets, its user-data sets and those of its structure). Then the IFCMATERIAL
// records get the user-data sets of the building materials of their name. Every
// composite layer written gives one row of the report "mat_report.csv".
//
// An element whose reading or sets fail (KXException, or IFC data that cannot be
// read) keeps the sets already added; the failure is logged with the element's kind
// and id, counted, and the decoration goes on. A truncated file, or a file that
// needs an owner history and has none, is refused before anything is added.
// Cancelling through the listener gives KXException -7004 "Aborted".
//
// The handlers are borrowed and must outlive the object; the element handler must
// be bound (ElementHandlerBase::Bind). Attribute names and user data are read once
// per decoration object. One thread at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Elements/TAttributeType.h"
#include "Elements/TElementType.h"
#include "Ifc/TQuantityReportRow.h"
#include "Library/DLLExport.h"

class AttributeHandlerBase;
class ElementHandlerBase;
class IfcStepFile;
class KorvexUserData;
class MKXProgressListener;
class OutputStream;
class StepRecord;
class TCompositeQuantities;
class TElementInfo;
struct TStructureRef;

class DLLExport IfcExport {
public:
    // The parts of an element record that the decoration reads: attributes,
    // quantities, user data and IFC data.
    static constexpr int ElementFlags = 4 | 8 | 16 | 32;
    static constexpr int PhaseCount = 12;

    IfcExport(ElementHandlerBase& elements, AttributeHandlerBase& attributes);
    ~IfcExport();
    IfcExport(const IfcExport&) = delete;
    IfcExport& operator=(const IfcExport&) = delete;

    // Decorates the loaded file in place; the listener may be null. Answers the
    // number of elements whose decoration failed.
    int DecorateStepFile(IfcStepFile& file, MKXProgressListener* listener);
    // Loads the IFC file at the path, decorates it and writes it back in one step
    // (beside, then moved into place): a failure leaves the file as it was.
    int DecorateStepFile(const std::wstring& path);

    // The report of every row gathered so far.
    void WriteQuantitiesReport(OutputStream& out) const;
    // The report into the file at the path, written beside and moved into place.
    void WriteQuantitiesReportFile(const std::wstring& path) const;
    const std::vector<TQuantityReportRow>& GetReportRows() const { return m_reportRows; }

private:
    struct Phase;
    class Progress;

    int RunPhase(IfcStepFile& file, const Phase& phase, Progress& progress);
    // Reads one element and adds its sets; false (logged) when that failed.
    bool DecorateElement(IfcStepFile& file, TElementType type, const StepRecord& record);
    void AddElementSets(IfcStepFile& file, TElementInfo& info, int64_t recordId);
    void AddStructureSets(IfcStepFile& file, const TStructureRef& structure, int64_t recordId);
    void AddComponentQuantities(
        IfcStepFile& file, const TCompositeQuantities* holder, int64_t recordId, const std::string& elementId);
    void AddMaterialSets(IfcStepFile& file);

    bool GetMaterialUserData(const TStructureRef& structure, KorvexUserData& out);
    bool GetAttributeUserData(TAttributeType type, const std::string& id, KorvexUserData& out);
    const std::wstring& GetMaterialName(int32_t index);

    ElementHandlerBase& m_elements;
    AttributeHandlerBase& m_attributes;
    // Keyed by the attribute kind in decimal, "_" and the attribute id.
    std::map<std::string, std::unique_ptr<KorvexUserData>> m_userDataCache;
    // Failed look-ups are kept as "Unknown".
    std::map<int32_t, std::wstring> m_materialNames;
    std::vector<TQuantityReportRow> m_reportRows;
};
