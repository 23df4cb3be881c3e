#pragma once
// The builder of one IFC set record (a property set, an element quantity, or a
// complex property or quantity nested in one) and of its members.
//
// Members are appended to the file as they are added; the set record itself is
// written once, when the set is stored (Store, AssignToRef, or the destructor),
// after which the set takes no further members. A builder is move-only, so one
// object stands for one set; a moved-from builder stores nothing. A nested set
// started with AddComplex...RefRecord is stored, and joins the members, when its
// parent adds its next member or is stored; it lives as long as its parent.
//
// Operations check what can fail before they append: a failure leaves no partly
// written record. The references they return stay valid for the life of the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Ifc/IfcStepFile.h"
#include "Library/DLLExport.h"

class DLLExport IfcStepFile::IfcRecordSet {
public:
    // `description` may be null: the set then has none.
    IfcRecordSet(IfcStepFile& file, const std::string& entity, const std::wstring& name, const wchar_t* description);
    IfcRecordSet(IfcRecordSet&& other) noexcept;
    IfcRecordSet(const IfcRecordSet&) = delete;
    IfcRecordSet& operator=(const IfcRecordSet&) = delete;
    IfcRecordSet& operator=(IfcRecordSet&&) = delete;
    // Stores the set when it was not stored; a failure is logged, never thrown.
    ~IfcRecordSet();

    // A member record of the entity holding the name; the caller adds the rest.
    StepRecord& AddRefRecord(const std::string& entity, const std::wstring& name);
    // A quantity ('N',$,$,value in file units[,$ in IFC4]) of one of the six quantity
    // entities; any other fails with "Unknown measure: " and the entity.
    StepRecord& AddQuantityRefRecord(const std::string& entity, const std::wstring& name, double value);
    StepRecord& AddQuantityLength(const std::wstring& name, double value);
    StepRecord& AddQuantityArea(const std::wstring& name, double value);
    StepRecord& AddQuantityVolume(const std::wstring& name, double value);
    StepRecord& AddQuantityWeight(const std::wstring& name, double value);
    StepRecord& AddQuantityTime(const std::wstring& name, double value);
    StepRecord& AddQuantityCount(const std::wstring& name, double value);

    // Properties. `type` is an IFC type name ("IfcLabel"); a name that is not a
    // STEP keyword (letters, digits and '_', a letter first) fails with "Invalid
    // type name: " and the name. A non-empty constraint text adds an objective and
    // its relationship to the property after the property record.
    StepRecord& AddPropertySingleRecord(const std::wstring& name, const std::wstring& value, const std::wstring& type,
        const std::wstring& constraint);
    StepRecord& AddPropertySingleRecord(const std::wstring& name, double value, const std::wstring& type,
        const std::wstring& constraint);
    StepRecord& AddPropertySingleRecord(const std::wstring& name, int64_t value, const std::wstring& type,
        const std::wstring& constraint);
    StepRecord& AddPropertySingleBoolRecord(const std::wstring& name, bool value, const std::wstring& constraint);
    StepRecord& AddPropertyBoundedRecord(const std::wstring& name, double first, double second,
        const std::wstring& type, const std::wstring& constraint);
    StepRecord& AddPropertyBoundedRecord(const std::wstring& name, int64_t first, int64_t second,
        const std::wstring& type, const std::wstring& constraint);
    // The list values go into the record's third argument.
    StepRecord& AddPropertyListRecord(const std::wstring& name, const std::wstring* description,
        const std::wstring& constraint);
    // The defining and defined values go into the third and fourth arguments.
    StepRecord& AddPropertyTableRecord(const std::wstring& name, const std::wstring& constraint);
    // An enumeration (not a member); its values go into the second argument.
    StepRecord& AddPropertyEnumerationRecord();
    // A value of the enumeration; the values go into the third argument.
    StepRecord& AddPropertyEnumeratedValuesRecord(const StepRecord& enumeration, const std::wstring& name,
        const std::wstring& description);
    // A typed value type(value) for the items of list, table and enumeration
    // records; the type name is checked as the properties' is and upper-cased.
    static StepArgument TypedValue(const std::wstring& type, StepArgument value);

    // Start a nested set; members are added through the handle.
    IfcComplexRecord AddComplexPropertyRefRecord(const std::wstring& name);
    IfcComplexRecord AddComplexQuantityRefRecord(const std::wstring& name);

    // The id of the set record, written first when it has not been.
    int64_t Store();
    // Stores the set and relates it to the objects, one relationship per call.
    void AssignToRef(const std::vector<int64_t>& objectIds);
    void AssignToRef(int64_t objectId);

private:
    IfcStepFile& File() const;
    // Fails for a stored set ("IfcRecordSet is already stored and thus no longer editable").
    void CheckOpen() const;
    // Stores a pending nested set and makes it a member.
    void StorePending();
    // Checks, stores a pending nested set and appends a record holding the name.
    StepRecord& BeginMember(const std::string& entity, const std::wstring& name);
    // Makes the record a member, then adds its constraint when there is one.
    StepRecord& EndMember(StepRecord& record, const std::wstring& constraint);
    StepRecord& AddSingleValue(const std::wstring& name, StepArgument value, const std::wstring& constraint);
    StepRecord& AddBoundedValue(
        const std::wstring& name, StepArgument first, StepArgument second, const std::wstring& constraint);
    IfcComplexRecord StartNested(const char* entity, const std::wstring& name);
    void AddDescription(StepRecord& record) const;

    IfcStepFile* m_file;
    std::string m_entity;
    std::wstring m_name;
    std::wstring m_description;
    bool m_hasDescription;
    std::vector<int64_t> m_memberIds;
    bool m_stored = false;
    int64_t m_storedId = 0;
    IfcRecordSet* m_pending = nullptr;
    std::vector<std::unique_ptr<IfcRecordSet>> m_nested; // every nested set started, owned here
};

// A handle to a nested set; operator() answers the set.
class DLLExport IfcStepFile::IfcComplexRecord {
public:
    explicit IfcComplexRecord(IfcRecordSet& set) : m_set(&set) {}
    IfcRecordSet& operator()() const { return *m_set; }

private:
    IfcRecordSet* m_set;
};
