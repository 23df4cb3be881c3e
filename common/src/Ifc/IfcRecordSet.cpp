/*
 * Builds one property set, element quantity or complex member in a STEP file: its members become
 * records as they are added, and the record that lists them follows last. Each member method goes
 * through BeginMember, which checks that the set is still editable and adds the record with its
 * name, and EndMember, which notes its id in m_memberIds. Store writes the owning record from
 * those ids and closes the set; AssignToRef stores it first and then relates it to objects. Nested
 * complex sets work the same way and are stored when their parent moves on. A set that nobody
 * stores is stored by its destructor.
 */
#include "Ifc/IfcRecordSet.h"

#include <utility>

#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Text/TextConversions.h"

namespace {

// Store compares m_entity with these three names to choose the argument layout; an entity that
// matches none of them is written like an element quantity.
constexpr const char* RecordPropertySet = "IFCPROPERTYSET";
constexpr const char* RecordComplexProperty = "IFCCOMPLEXPROPERTY";
constexpr const char* RecordComplexQuantity = "IFCPHYSICALCOMPLEXQUANTITY";

// The objective that a property's constraint text becomes.
constexpr const wchar_t* ObjectiveName = L"Definice souvisejici normy";
// Arguments are positional, so the count matters: name, undefined, "HARD" and the constraint text
// fill positions 0 to 3, five undefined ones fill 4 to 8, and the qualifier lands at 9.
constexpr int ObjectiveUndefinedBeforeQualifier = 5;

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The type name as it is written: a STEP keyword, so that text from outside cannot
// change the structure of the file.
std::string TypeName(const std::wstring& type, bool upperCase)
{
    // The check works on UTF-8 bytes, so a letter outside ASCII fails it. With upperCase
    // "IfcLabel" becomes "IFCLABEL", without it the spelling stays; "2D", "Ifc Label" and an empty
    // name throw.
    std::string name = CTextConversions::WstringToStringUTF8(type);
    bool valid = !name.empty() && IsLetter(name[0]);
    for (char& c : name) {
        valid = valid && (IsLetter(c) || (c >= '0' && c <= '9') || c == '_');
        if (upperCase && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    // The message converts the type again because name may already be in upper case.
    if (!valid)
        throw KXException(0, ("Invalid type name: " + CTextConversions::WstringToStringUTF8(type)).c_str());
    return name;
}

// A typed value T(value) with its one item.
StepArgument Typed(const std::string& type, StepArgument value)
{
    StepArgument typed(StepArgument::ETyped);
    typed.text = type;
    typed.items.push_back(std::move(value));
    return typed;
}

// Each empty list holds the position of a list argument; the values can be put in through the
// record that the calling method returns.
void AddEmptyLists(StepRecord& record, int count)
{
    for (int index = 0; index < count; ++index)
        record.arguments.emplace_back(StepArgument::EList);
}

} // namespace

// A null description and an empty one differ: m_hasDescription remembers which it was, and
// AddDescription writes an undefined argument only for null.
IfcStepFile::IfcRecordSet::IfcRecordSet(
    IfcStepFile& file, const std::string& entity, const std::wstring& name, const wchar_t* description)
    : m_file(&file)
    , m_entity(entity)
    , m_name(name)
    , m_description(description != nullptr ? description : L"")
    , m_hasDescription(description != nullptr)
{
}

// Clearing m_file in the source keeps its destructor from storing the set a second time and makes
// its later use throw. m_pending stays valid in the new object because the nested sets are held by
// pointer, so moving the vector does not move them.
IfcStepFile::IfcRecordSet::IfcRecordSet(IfcRecordSet&& other) noexcept
    : m_file(std::exchange(other.m_file, nullptr))
    , m_entity(std::move(other.m_entity))
    , m_name(std::move(other.m_name))
    , m_description(std::move(other.m_description))
    , m_hasDescription(other.m_hasDescription)
    , m_memberIds(std::move(other.m_memberIds))
    , m_stored(other.m_stored)
    , m_storedId(other.m_storedId)
    , m_pending(std::exchange(other.m_pending, nullptr))
    , m_nested(std::move(other.m_nested))
{
}

IfcStepFile::IfcRecordSet::~IfcRecordSet()
{
    if (m_file == nullptr || m_stored)
        return;
    // An exception leaving a destructor would end the program, so a failure to store is only
    // logged here. Code that has to know about it calls Store itself.
    try {
        Store();
    } catch (const std::exception& error) {
        KX_LOG(true, "IfcRecordSet {0} could not be stored: {1}", m_name, error.what());
    } catch (...) {
        KX_LOG(true, "IfcRecordSet {0} could not be stored", m_name);
    }
}

IfcStepFile& IfcStepFile::IfcRecordSet::File() const
{
    if (m_file == nullptr)
        throw KXError("IfcRecordSet was moved and stands for no set");
    return *m_file;
}

// Precondition of adding a member. A moved set is reported first, through File, and a stored one
// after it, since its record already lists the final members.
void IfcStepFile::IfcRecordSet::CheckOpen() const
{
    File();
    if (m_stored)
        throw KXException(0, "IfcRecordSet is already stored and thus no longer editable");
}

// Closes the nested set opened last and lists it as a member. As this runs before the next member
// is added, m_memberIds keeps the order of the calls: a nested set A followed by a single value
// gives A, then the value. If A is already stored, Store just returns its id.
void IfcStepFile::IfcRecordSet::StorePending()
{
    if (m_pending == nullptr)
        return;
    m_memberIds.push_back(m_pending->Store());
    m_pending = nullptr;
}

// Starts a member with its name as argument 0. The caller appends the remaining arguments in
// schema order and then calls EndMember; without that call the record would be in the file but not
// in the set.
StepRecord& IfcStepFile::IfcRecordSet::BeginMember(const std::string& entity, const std::wstring& name)
{
    CheckOpen();
    StorePending();
    StepRecord& record = m_file->AddRecord(entity);
    record.arguments.emplace_back(name);
    return record;
}

// Lists the record as a member and, for a constraint text that is not empty, adds an objective and
// a relationship from it to the record. These two are not members, so their ids stay out of
// m_memberIds. The record is read again after two more are added, so AddRecord must leave existing
// records in place.
StepRecord& IfcStepFile::IfcRecordSet::EndMember(StepRecord& record, const std::wstring& constraint)
{
    m_memberIds.push_back(record.id);
    if (constraint.empty())
        return record;
    StepRecord& objective = m_file->AddRecord("IFCOBJECTIVE");
    objective.arguments.emplace_back(ObjectiveName);
    objective.AddUndefinedArgument(1);
    objective.AddConstantArgument("HARD");
    objective.arguments.emplace_back(constraint);
    objective.AddUndefinedArgument(ObjectiveUndefinedBeforeQualifier);
    objective.AddConstantArgument("SPECIFICATION");
    objective.AddUndefinedArgument(1);
    StepRecord& relationship = m_file->AddRecord("IFCRESOURCECONSTRAINTRELATIONSHIP");
    relationship.AddUndefinedArgument(2);
    relationship.AddRefArgument(objective.id);
    relationship.AddRefArgumentList(record.id);
    return record;
}

void IfcStepFile::IfcRecordSet::AddDescription(StepRecord& record) const
{
    if (m_hasDescription)
        record.arguments.emplace_back(m_description);
    else
        record.AddUndefinedArgument(1);
}

StepRecord& IfcStepFile::IfcRecordSet::AddRefRecord(const std::string& entity, const std::wstring& name)
{
    return EndMember(BeginMember(entity, name), std::wstring());
}

StepRecord& IfcStepFile::IfcRecordSet::AddQuantityRefRecord(
    const std::string& entity, const std::wstring& name, double value)
{
    // The file's factors are needed before BeginMember makes its own check, so the state is
    // checked here too. Choosing the factor first also means that an unknown entity throws before
    // a record is added.
    CheckOpen();
    const IfcStepFile& file = *m_file;
    double factor;
    if (entity == "IFCQUANTITYLENGTH")
        factor = file.GetLengthFactor();
    else if (entity == "IFCQUANTITYAREA")
        factor = file.GetAreaFactor();
    else if (entity == "IFCQUANTITYVOLUME")
        factor = file.GetVolumeFactor();
    else if (entity == "IFCQUANTITYWEIGHT")
        factor = file.GetMassFactor();
    else if (entity == "IFCQUANTITYTIME")
        factor = file.GetTimeFactor();
    else if (entity == "IFCQUANTITYCOUNT")
        factor = 1;
    else
        throw KXException(0, ("Unknown measure: " + entity).c_str());
    // The value is converted to the file's unit: with a length factor of 1000, 2.5 is written as
    // 2500. It follows name, description and unit, so it stands at position 3; IFC4 adds the
    // formula after it.
    StepRecord& record = BeginMember(entity, name);
    record.AddUndefinedArgument(2);
    record.arguments.emplace_back(value * factor);
    if (file.IsIFC4())
        record.AddUndefinedArgument(1);
    return EndMember(record, std::wstring());
}

StepRecord& IfcStepFile::IfcRecordSet::AddQuantityLength(const std::wstring& name, double value)
{
    return AddQuantityRefRecord("IFCQUANTITYLENGTH", name, value);
}

StepRecord& IfcStepFile::IfcRecordSet::AddQuantityArea(const std::wstring& name, double value)
{
    return AddQuantityRefRecord("IFCQUANTITYAREA", name, value);
}

StepRecord& IfcStepFile::IfcRecordSet::AddQuantityVolume(const std::wstring& name, double value)
{
    return AddQuantityRefRecord("IFCQUANTITYVOLUME", name, value);
}

StepRecord& IfcStepFile::IfcRecordSet::AddQuantityWeight(const std::wstring& name, double value)
{
    return AddQuantityRefRecord("IFCQUANTITYWEIGHT", name, value);
}

StepRecord& IfcStepFile::IfcRecordSet::AddQuantityTime(const std::wstring& name, double value)
{
    return AddQuantityRefRecord("IFCQUANTITYTIME", name, value);
}

StepRecord& IfcStepFile::IfcRecordSet::AddQuantityCount(const std::wstring& name, double value)
{
    return AddQuantityRefRecord("IFCQUANTITYCOUNT", name, value);
}

// Arguments are name, description, value and unit. The callers build the typed value before this
// runs, so an invalid type name throws while the file is still unchanged.
StepRecord& IfcStepFile::IfcRecordSet::AddSingleValue(
    const std::wstring& name, StepArgument value, const std::wstring& constraint)
{
    StepRecord& record = BeginMember("IFCPROPERTYSINGLEVALUE", name);
    record.AddUndefinedArgument(1);
    record.arguments.push_back(std::move(value));
    record.AddUndefinedArgument(1);
    return EndMember(record, constraint);
}

StepRecord& IfcStepFile::IfcRecordSet::AddPropertySingleRecord(
    const std::wstring& name, const std::wstring& value, const std::wstring& type, const std::wstring& constraint)
{
    return AddSingleValue(name, Typed(TypeName(type, true), StepArgument(value)), constraint);
}

StepRecord& IfcStepFile::IfcRecordSet::AddPropertySingleRecord(
    const std::wstring& name, double value, const std::wstring& type, const std::wstring& constraint)
{
    return AddSingleValue(name, Typed(TypeName(type, true), StepArgument(value)), constraint);
}

StepRecord& IfcStepFile::IfcRecordSet::AddPropertySingleRecord(
    const std::wstring& name, int64_t value, const std::wstring& type, const std::wstring& constraint)
{
    return AddSingleValue(name, Typed(TypeName(type, true), StepArgument(value)), constraint);
}

StepRecord& IfcStepFile::IfcRecordSet::AddPropertySingleBoolRecord(
    const std::wstring& name, bool value, const std::wstring& constraint)
{
    return AddSingleValue(name, Typed("IFCBOOLEAN", StepArgument(value)), constraint);
}

StepRecord& IfcStepFile::IfcRecordSet::AddBoundedValue(
    const std::wstring& name, StepArgument first, StepArgument second, const std::wstring& constraint)
{
    StepRecord& record = BeginMember("IFCPROPERTYBOUNDEDVALUE", name);
    // The schema puts the upper bound before the lower one, so first becomes the upper bound and
    // second the lower.
    record.AddUndefinedArgument(1);
    record.arguments.push_back(std::move(first));
    record.arguments.push_back(std::move(second));
    // The unit, and in IFC4 the set point.
    record.AddUndefinedArgument(m_file->IsIFC4() ? 2 : 1);
    return EndMember(record, constraint);
}

StepRecord& IfcStepFile::IfcRecordSet::AddPropertyBoundedRecord(
    const std::wstring& name, double first, double second, const std::wstring& type, const std::wstring& constraint)
{
    // Both bounds share one type name, which keeps the case it was given in.
    const std::string typeName = TypeName(type, false);
    return AddBoundedValue(
        name, Typed(typeName, StepArgument(first)), Typed(typeName, StepArgument(second)), constraint);
}

StepRecord& IfcStepFile::IfcRecordSet::AddPropertyBoundedRecord(
    const std::wstring& name, int64_t first, int64_t second, const std::wstring& type, const std::wstring& constraint)
{
    const std::string typeName = TypeName(type, false);
    return AddBoundedValue(
        name, Typed(typeName, StepArgument(first)), Typed(typeName, StepArgument(second)), constraint);
}

StepRecord& IfcStepFile::IfcRecordSet::AddPropertyListRecord(
    const std::wstring& name, const std::wstring* description, const std::wstring& constraint)
{
    StepRecord& record = BeginMember("IFCPROPERTYLISTVALUE", name);
    if (description != nullptr)
        record.arguments.emplace_back(*description);
    else
        record.AddUndefinedArgument(1);
    // The list of values stands at position 2, after name and description, and starts empty.
    AddEmptyLists(record, 1);
    record.AddUndefinedArgument(1);
    return EndMember(record, constraint);
}

StepRecord& IfcStepFile::IfcRecordSet::AddPropertyTableRecord(const std::wstring& name, const std::wstring& constraint)
{
    StepRecord& record = BeginMember("IFCPROPERTYTABLEVALUE", name);
    record.AddUndefinedArgument(1);
    // Positions 2 and 3 are the defining and the defined values, two lists that correspond item by
    // item.
    AddEmptyLists(record, 2);
    // The expression and the two units, and in IFC4 the curve interpolation.
    record.AddUndefinedArgument(m_file->IsIFC4() ? 4 : 3);
    return EndMember(record, constraint);
}

// The enumeration is a record of its own that enumerated values refer to, not a member: its id is
// not noted, and a set that is already stored can still add one.
StepRecord& IfcStepFile::IfcRecordSet::AddPropertyEnumerationRecord()
{
    StepRecord& record = File().AddRecord("IFCPROPERTYENUMERATION");
    record.arguments.emplace_back("");
    AddEmptyLists(record, 1);
    record.AddUndefinedArgument(1);
    return record;
}

StepRecord& IfcStepFile::IfcRecordSet::AddPropertyEnumeratedValuesRecord(
    const StepRecord& enumeration, const std::wstring& name, const std::wstring& description)
{
    // The id is taken before BeginMember adds to the file, which may also store a pending nested
    // set.
    const int64_t enumerationId = enumeration.id;
    StepRecord& record = BeginMember("IFCPROPERTYENUMERATEDVALUE", name);
    record.arguments.emplace_back(description);
    AddEmptyLists(record, 1);
    record.AddRefArgument(enumerationId);
    return EndMember(record, std::wstring());
}

StepArgument IfcStepFile::IfcRecordSet::TypedValue(const std::wstring& type, StepArgument value)
{
    return Typed(TypeName(type, true), std::move(value));
}

// Opens a nested set, of which only the latest is open: starting another member of this set stores
// it, and adding to it afterwards throws. The nested sets are allocated one by one, so the
// reference given to the returned object holds while m_nested grows, but not beyond the life of
// this set.
IfcStepFile::IfcComplexRecord IfcStepFile::IfcRecordSet::StartNested(const char* entity, const std::wstring& name)
{
    CheckOpen();
    StorePending();
    m_pending = m_nested.emplace_back(std::make_unique<IfcRecordSet>(*m_file, entity, name, nullptr)).get();
    return IfcComplexRecord(*m_pending);
}

IfcStepFile::IfcComplexRecord IfcStepFile::IfcRecordSet::AddComplexPropertyRefRecord(const std::wstring& name)
{
    return StartNested(RecordComplexProperty, name);
}

IfcStepFile::IfcComplexRecord IfcStepFile::IfcRecordSet::AddComplexQuantityRefRecord(const std::wstring& name)
{
    return StartNested(RecordComplexQuantity, name);
}

// Can be called repeatedly: the first call writes the record, later ones return the same id.
// Storing the pending set may in turn store the one pending inside it, so inner records come
// before the outer record that lists them.
int64_t IfcStepFile::IfcRecordSet::Store()
{
    IfcStepFile& file = File();
    if (m_stored)
        return m_storedId;
    StorePending();
    StepRecord* record;
    if (m_entity == RecordComplexProperty || m_entity == RecordComplexQuantity) {
        record = &file.AddRecord(m_entity);
        record->arguments.emplace_back(m_name);
        AddDescription(*record);
        // A complex property has a usage name before its members, while a complex quantity has its
        // members directly after the description and three more arguments behind them.
        if (m_entity == RecordComplexProperty)
            record->arguments.emplace_back("");
        record->AddRefArgumentList(m_memberIds);
        if (m_entity == RecordComplexQuantity) {
            record->arguments.emplace_back("layer");
            record->AddUndefinedArgument(2);
        }
    } else {
        record = &file.AddGuidRecord(m_entity);
        record->arguments.emplace_back(m_name);
        // An element quantity has one argument more than a property set. The undefined one takes
        // the place of its description, so m_description ends up as the method of measurement,
        // followed by the members.
        if (m_entity != RecordPropertySet)
            record->AddUndefinedArgument(1);
        AddDescription(*record);
        record->AddRefArgumentList(m_memberIds);
    }
    // Set last, so that the set counts as stored only when its record is complete.
    m_stored = true;
    m_storedId = record->id;
    return m_storedId;
}

// Storing closes the set, so all members must be added before. Another call adds a further
// relationship to the same set record. Store has already thrown for a moved set, so m_file can be
// used directly.
void IfcStepFile::IfcRecordSet::AssignToRef(const std::vector<int64_t>& objectIds)
{
    const int64_t setId = Store();
    StepRecord& relationship = m_file->AddGuidRecord("IFCRELDEFINESBYPROPERTIES");
    relationship.AddUndefinedArgument(2);
    relationship.AddRefArgumentList(objectIds);
    relationship.AddRefArgument(setId);
}

void IfcStepFile::IfcRecordSet::AssignToRef(int64_t objectId)
{
    AssignToRef(std::vector<int64_t>{objectId});
}
