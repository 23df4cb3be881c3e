#pragma once
// A STEP file that holds an IFC model and knows enough of the IFC schema to extend
// it: it reads the file's units into scale factors, tells IFC4 files from others,
// makes new IFC GUIDs (from the secure random source), appends records that begin
// with a GUID and the file's owner history, and builds property sets, element
// quantities and their members through IfcRecordSet (Ifc/IfcRecordSet.h).
//
// A unit factor is the number of file units in one SI unit of its kind (1000 for
// lengths in a file in millimetres, 10^6 for its areas), so a value in SI units
// times the factor is the value to write.
//
// A record that needs the owner history is checked before anything is appended:
// a failure leaves no partly written record. In IFC4, where the owner history of a
// rooted entity is optional, a file without one gets $ in its place.
#include <cstdint>
#include <optional>
#include <string>

#include "Ifc/StepFile.h"
#include "Library/DLLExport.h"

class DLLExport IfcStepFile : public StepFile {
public:
    class IfcRecordSet;
    class IfcComplexRecord;

    // Reads the file (when the path is not empty) and then its units. Fails with
    // "Unknown unit structure", "Unsupported unit prefix multiplicator: " and the
    // prefix, or "Invalid unit prefix" when a unit cannot be read.
    explicit IfcStepFile(const std::wstring& path = std::wstring(), MKXProgressListener* listener = nullptr);
    // The path in the user's ANSI code page.
    IfcStepFile(const std::string& path, MKXProgressListener* listener);
    // The model read from a stream of `size` bytes, then its units.
    IfcStepFile(InputStream& input, int64_t size, MKXProgressListener* listener = nullptr);
    ~IfcStepFile() override;

    // The schema is exactly "IFC4".
    bool IsIFC4() const;
    // A new IFC GUID: 22 characters of the IFC base-64 alphabet, 128 random bits
    // with the version nibble 4.
    static std::string GenerateGuid();
    // A new record whose first arguments are a new GUID and a reference to the file's
    // owner history. Without an owner-history record a file that is not IFC4 fails
    // with "IFCOWNERHISTORY record MUST be added to the file prior to guid element",
    // appending nothing.
    StepRecord& AddGuidRecord(const std::string& entity);
    // The id of the file's first owner-history record; nothing when it has none.
    std::optional<int64_t> FindOwnerHistory();
    // A builder for a set record of the entity ("IFCPROPERTYSET",
    // "IFCELEMENTQUANTITY"); nothing is written yet. It must not outlive the file.
    IfcRecordSet AddRecordSet(const std::string& entity, const std::wstring& name, const wchar_t* description);

    // Extends the IFC metadata XML file at the path with this model's property
    // sets, element quantities and materials (Ifc/IfcMetadataExtraction.h); a
    // missing file is created. Fails with KXException, leaving the file as it was,
    // when a file that exists does not load or the file cannot be written.
    void ExtractMetadataFromFile(const std::wstring& path);
    // The path in the user's ANSI code page.
    void ExtractMetadataFromFile(const std::string& path);

    double GetLengthFactor() const { return m_lengthFactor; }
    double GetAreaFactor() const { return m_areaFactor; }
    double GetVolumeFactor() const { return m_volumeFactor; }
    double GetMassFactor() const { return m_massFactor; }
    double GetPlaneAngleFactor() const { return m_planeAngleFactor; }
    double GetTimeFactor() const { return m_timeFactor; }

private:
    void ReadUnits();
    void ReadUnit(const StepRecord& unit);

    std::optional<int64_t> m_ownerHistoryId;
    size_t m_ownerHistorySearched = 0; // records already searched for one
    double m_lengthFactor = 1.0;
    double m_areaFactor = 1.0;
    double m_volumeFactor = 1.0;
    double m_massFactor = 1.0;
    double m_planeAngleFactor = 1.0;
    double m_timeFactor = 1.0;
};

#include "Ifc/IfcRecordSet.h"
