/*
 * Turns catalogue records into host fills, surface materials, building materials, profiles and
 * composites, and can assign a composite to the selected elements. Each Create method runs its
 * attempt method through Numbered: on a name clash an equal existing attribute is reused,
 * otherwise the next numbered name is tried. The maps from catalogue to host index are the shared
 * state. Surface materials look up fills, building materials look up fills and surface materials,
 * and composites are built with the building materials' map, so attributes must be created in that
 * order. Building materials and composites also store user data.
 */
#include "CatalogueAttributes/ACAttributeCreator.h"

#include "APIErrorTexts.h"
#include "Addon/CKorvexUpdater.h"
#include "Api/AttributeTypes.h"
#include "Api/ElementEditTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "Catalogue/BuildingMaterialStruct.h"
#include "Catalogue/CMaterialXMLParser.h"
#include "Catalogue/CompositeStruct.h"
#include "Catalogue/FillStruct.h"
#include "Catalogue/MaterialStruct.h"
#include "Catalogue/ProfileStruct.h"
#include "CatalogueAttributes/AttributeNaming.h"
#include "CatalogueAttributes/AttributeUserData.h"
#include "CatalogueAttributes/CompositeRecords.h"
#include "CatalogueAttributes/FillRecords.h"
#include "CatalogueAttributes/HostDefinitions.h"
#include "CatalogueAttributes/MaterialRecords.h"
#include "CatalogueAttributes/ProfileVectorImage.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "GS/Blocks.h"
#include "GS/VectorImage.h"
#include "UserData/KorvexUserData.h"

namespace {

constexpr char kUserDataWarning[] = "Could not Update User Data - check KorvexBase.apx\n";
constexpr char kFavoriteWarning[] = "Could not set as favorite\n";

std::string SerializedDocument(const KorvexUserData& document)
{
    std::string text;
    document.Serialize(text);
    return text;
}

void Insert(ACAttributeCreator::IndexMap& map, int32_t catalogueIndex, Int16 hostIndex)
{
    map.emplace(catalogueIndex, hostIndex);
}

// The existing attribute of the kind at the index the host left in the header.
GSErrCode ReadExisting(const API_Attribute& created, API_Attribute& existing)
{
    existing.header.type = created.header.type;
    existing.header.index = created.header.index;
    return ACAPI_Attribute_Get(&existing);
}

void AppendWarning(std::wstring& report, const char* warning)
{
    report += GS::UniString::FromUtf8(warning).ToWide();
}

} // namespace

// Gives the host index recorded for a catalogue index. An index without an entry comes back
// unchanged and goes to the host as it stands: with only 5 mapped to 40, 5 gives 40 and 7 gives 7.
int32_t ACAttributeCreator::Lookup(const IndexMap& map, int32_t catalogueIndex)
{
    const auto found = map.find(catalogueIndex);
    return found == map.end() ? catalogueIndex : found->second;
}

// Runs attempts under numbered names until one is done; past the last number the
// error line is logged and the answer is APIERR_NAMEALREADYUSED.
template <typename One>
GSErrCode ACAttributeCreator::Numbered(int32_t attempt, const char* function, const char* errorLine,
    const std::wstring& nameOut, One one)
{
    // The limit is tested after the attempt, so kLastAttempt itself is still tried, and a start
    // beyond it still gets one try. Only an outcome with retry set goes on; a success, a reuse and
    // a plain host error leave at once with their own code.
    for (;; ++attempt) {
        const Attempt outcome = one(attempt);
        if (!outcome.retry)
            return outcome.code;
        if (attempt >= AttributeNaming::kLastAttempt) {
            KX_LOG_AS(false, function, errorLine, nameOut, Host::ErrorName(APIERR_NAMEALREADYUSED));
            return APIERR_NAMEALREADYUSED;
        }
    }
}

// ---- fills

GSErrCode ACAttributeCreator::CreateFill(const FillStruct& record, std::wstring& nameOut, int32_t attempt)
{
    return Numbered(attempt, "ACAttributeCreator::CreateFill", "AttributeCreator Error: fill {0} failed to create with {1}\n",
        nameOut, [&](int32_t a) { return FillAttempt(record, nameOut, a); });
}

// Makes one try under the numbered name. Success answers NoError; an equal fill already there is
// taken over and answers APIERR_ATTREXIST, so callers must read that code as a usable fill too.
// Only a clash with a different or unreadable fill asks for another number. Both usable outcomes
// record the host index for the materials that refer to this fill.
ACAttributeCreator::Attempt ACAttributeCreator::FillAttempt(const FillStruct& record, std::wstring& nameOut, int32_t attempt)
{
    static constexpr char kFunction[] = "ACAttributeCreator::CreateFill";
    static constexpr char kErrorLine[] = "AttributeCreator Error: fill {0} failed to create with {1}\n";
    API_Attribute attribute;
    attribute.header.type = Host::FillAttribute;
    attribute.header.index = static_cast<Int16>(record.index);
    AttributeNaming::ApplyName(record.name, attempt, attribute.header, nameOut);
    FillRecords::FillFromRecord(record, attribute);
    KX_LOG_AS(false, kFunction, "CreateFill wchar name: {0}\n", nameOut);
    ScopedDefinition definition;
    GSErrCode error = NoError;
    // Kind 0 needs a vector definition and kind 1 a symbol one; other kinds go to the host with
    // the definition as constructed. A failed build skips the create, and its code is then handled
    // like that of a failed create.
    if (attribute.fill.kind == 0)
        error = BuildVectorFillDefinition(attribute, definition, record);
    else if (attribute.fill.kind == 1)
        error = BuildSymbolFillDefinition(attribute, definition, record);
    if (error == NoError)
        error = Host_CreateAttributeWithDef(&attribute, &definition);
    if (error == NoError) {
        KX_LOG_AS(false, kFunction, "AttributeCreator: Fill {0} successfully created\n", nameOut);
        Insert(fillIndexMap, record.index, attribute.header.index);
        return {NoError, false};
    }
    KX_LOG_AS(false, kFunction, kErrorLine, nameOut, Host::ErrorName(error));
    if (error != APIERR_ATTREXIST)
        return {error, false};
    API_Attribute existing;
    // The definition is compared only once IsSameFill accepts the attribute, and by the same kind
    // that chose how it was built.
    if (ReadExisting(attribute, existing) != NoError || !IsSameFill(attribute, existing) ||
        (attribute.fill.kind == 1 && !IsSameSymbolFill(attribute, definition)) ||
        (attribute.fill.kind == 0 && !IsSameVectorFill(attribute, definition)))
        return {error, true};
    Insert(fillIndexMap, record.index, existing.header.index);
    return {APIERR_ATTREXIST, false};
}

// ---- surface materials

GSErrCode ACAttributeCreator::CreateSurfaceMaterial(const MaterialStruct& record, std::wstring& nameOut, int32_t attempt)
{
    return Numbered(attempt, "ACAttributeCreator::CreateSurfaceMaterial",
        "AttributeCreator Error: Material {0} failed to create with {1}\n", nameOut,
        [&](int32_t a) { return SurfaceMaterialAttempt(record, nameOut, a); });
}

ACAttributeCreator::Attempt ACAttributeCreator::SurfaceMaterialAttempt(const MaterialStruct& record, std::wstring& nameOut,
    int32_t attempt)
{
    static constexpr char kFunction[] = "ACAttributeCreator::CreateSurfaceMaterial";
    API_Attribute attribute;
    attribute.header.type = Host::MaterialAttribute;
    attribute.header.index = record.index;
    AttributeNaming::ApplyName(record.name, attempt, attribute.header, nameOut);
    // The record names its fill by catalogue index. Lookup turns it into the host's index only if
    // the fill was created earlier through this creator; otherwise the catalogue number is passed
    // on.
    MaterialRecords::SurfaceMaterialFromRecord(record, Lookup(fillIndexMap, record.fillIndex), attribute);
    KX_LOG_AS(false, kFunction, "CreateSurfaceMaterial wchar name: {0}\n", nameOut);
    const GSErrCode error = ACAPI_Attribute_Create(&attribute);
    if (error == NoError) {
        KX_LOG_AS(false, kFunction, "AttributeCreator: Material {0} successfully created\n", nameOut);
        Insert(materialIndexMap, record.index, attribute.header.index);
        return {NoError, false};
    }
    KX_LOG_AS(false, kFunction, "AttributeCreator Error: Material {0} failed to create with {1}\n", nameOut,
        Host::ErrorName(error));
    if (error != APIERR_ATTREXIST)
        return {error, false};
    API_Attribute existing;
    if (ReadExisting(attribute, existing) != NoError || !MaterialRecords::IsSameSurfaceMaterial(attribute, existing))
        return {error, true};
    Insert(materialIndexMap, record.index, existing.header.index);
    return {APIERR_ATTREXIST, false};
}

// ---- building materials

GSErrCode ACAttributeCreator::CreateBuildingMaterial(const BuildingMaterialStruct& record, std::wstring& nameOut,
    int32_t attempt)
{
    return Numbered(attempt, "ACAttributeCreator::CreateBuildingMaterial",
        "AttributeCreator Error: BuildingMaterial {0} failed to create with {1}\n", nameOut,
        [&](int32_t a) { return BuildingMaterialAttempt(record, nameOut, a); });
}

// With a replaceId the building material at that host index is modified in place, and an error
// then ends the work without trying other names. Without one it is created, and a name clash is
// settled by reuse or by the next number, as for fills.
ACAttributeCreator::Attempt ACAttributeCreator::BuildingMaterialAttempt(const BuildingMaterialStruct& record,
    std::wstring& nameOut, int32_t attempt)
{
    static constexpr char kFunction[] = "ACAttributeCreator::CreateBuildingMaterial";
    API_Attribute attribute;
    attribute.header.type = Host::BuildingMaterialAttribute;
    attribute.header.index = static_cast<Int16>(record.replaceId != 0 ? record.replaceId : record.index);
    GS::UniString name = AttributeNaming::ApplyName(record.name, attempt, attribute.header, nameOut);
    // The attribute holds only pointers to the name and the two texts below, so these strings must
    // outlive the Modify and Create calls.
    attribute.header.uniName = &name;
    GS::UniString manufacturer = GS::UniString::FromUtf8(record.manufacturer);
    GS::UniString description = GS::UniString::FromUtf8(record.description);
    attribute.buildingMaterial.manufacturer = &manufacturer;
    attribute.buildingMaterial.description = &description;
    MaterialRecords::BuildingMaterialFromRecord(record, Lookup(fillIndexMap, record.cutFill),
        Lookup(materialIndexMap, record.cutMaterial), attribute);
    if (record.replaceId != 0) {
        if (const GSErrCode error = ACAPI_Attribute_Modify(&attribute); error != NoError)
            return {error, false};
    } else if (const GSErrCode error = ACAPI_Attribute_Create(&attribute); error != NoError) {
        KX_LOG_AS(false, kFunction, "AttributeCreator Error: BuildingMaterial {0} failed to create with {1}\n", nameOut,
            Host::ErrorName(error));
        if (error != APIERR_ATTREXIST)
            return {error, false};
        API_Attribute existing;
        if (ReadExisting(attribute, existing) != NoError || !MaterialRecords::IsSameBuildingMaterial(attribute, existing))
            return {error, true};
        Insert(buildingMaterialIndexMap, record.index, existing.header.index);
        StoreBuildingMaterialData(existing.header, record, false, nameOut);
        return {APIERR_ATTREXIST, false};
    }
    KX_LOG_AS(false, kFunction, "AttributeCreator: BuildingMaterial {0} successfully created\n", nameOut);
    Insert(buildingMaterialIndexMap, record.index, attribute.header.index);
    // A modified material comes here as well as a created one. With fresh set, its user data is
    // written from the record without reading what was stored.
    StoreBuildingMaterialData(attribute.header, record, true, nameOut);
    return {NoError, false};
}

// The attribute stands whatever the store answers; a failure is logged.
void ACAttributeCreator::StoreBuildingMaterialData(const Host::AttributeHeader& header, const BuildingMaterialStruct& record,
    bool fresh, const std::wstring& name)
{
    const GSErrCode stored = SetBuildingMaterialAdditionalAttributes(header, record, fresh);
    if (stored != NoError)
        KX_LOG_AS(true, "ACAttributeCreator::CreateBuildingMaterial",
            "AttributeCreator Error: BuildingMaterial {0} user data not stored: {1}\n", name, Host::ErrorName(stored));
}

// For an existing material the stored document is read, the record's properties are set in it, and
// it is written back only if its text changed. A fresh one starts from a new document and is
// written without comparing.
GSErrCode ACAttributeCreator::SetBuildingMaterialAdditionalAttributes(const Host::AttributeHeader& header,
    const BuildingMaterialStruct& record, bool fresh)
{
    KorvexUserData document;
    std::string before;
    if (!fresh) {
        const GSErrCode read = GetAttributeUserData(header, document);
        // A material that has no user data yet goes on like one that has. Any other read failure
        // returns before the write, so stored data that could not be read is not overwritten.
        if (read != NoError && read != APIERR_NOUSERDATA)
            return read;
        before = SerializedDocument(document);
    }
    CMaterialXMLParser::SetPropertiesUserData(record, document);
    KorvexXMLProperties properties = document.GetProperties();
    properties.SetUniquePropertyValue("guid", record.korvexId);
    properties.SetUniquePropertyValue("version", record.version);
    properties.ClearUniqueProperty("checked_version");
    const std::string after = SerializedDocument(document);
    const bool lines = AttributeUserData::DecisionLinesEnabled();
    const int index = header.index;
    if (fresh) {
        if (lines)
            KX_LOG(false, "USERDATA3527: BM idx={0} FRESH -> SetUserData (write)", index);
        return SetAttributeUserData(header, document);
    }
    // Both texts come from the same Serialize, the first taken before the record's properties were
    // set, so equal texts mean that the record brought nothing new.
    if (before == after) {
        if (lines)
            KX_LOG(false, "USERDATA3527: BM idx={0} EXISTING identical -> no write", index);
        return NoError;
    }
    if (lines)
        KX_LOG(false, "USERDATA3527: BM idx={0} EXISTING changed -> SetUserData update", index);
    return SetAttributeUserData(header, document);
}

// ---- profiles

GSErrCode ACAttributeCreator::CreateProfile(const ProfileStruct& record, std::wstring& nameOut, int32_t attempt)
{
    return Numbered(attempt, "ACAttributeCreator::CreateProfile",
        "AttributeCreator Error: Profile {0} failed to create with {1}\n", nameOut,
        [&](int32_t a) { return ProfileAttempt(record, nameOut, a); });
}

namespace {

// The stored image of the profile at the header's index equals the new one; a
// stored image that cannot be read counts as different.
bool SameProfileImage(const API_Attribute& existing, const VectorImage& image)
{
    ScopedDefinitionExt stored;
    if (ACAPI_Attribute_GetDefExt(Host::ProfileAttribute, existing.header.index, &stored) != NoError)
        return false;
    VectorImage storedImage;
    try {
        storedImage.Import(stored.profileVectorImage);
    } catch (const std::exception&) {
        return false;
    }
    return storedImage == image;
}

// The image comes last because && stops at the first difference: the stored definition is fetched
// and imported only when the use values and the header flags already agree.
bool SameProfile(const API_Attribute& created, const API_Attribute& existing, const VectorImage& image)
{
    const Host::ProfileData& a = created.profile;
    const Host::ProfileData& b = existing.profile;
    return a.use[0] == b.use[0] && a.use[1] == b.use[1] && a.use[2] == b.use[2] &&
           created.header.flags == existing.header.flags && SameProfileImage(existing, image);
}

} // namespace

ACAttributeCreator::Attempt ACAttributeCreator::ProfileAttempt(const ProfileStruct& record, std::wstring& nameOut,
    int32_t attempt)
{
    static constexpr char kFunction[] = "ACAttributeCreator::CreateProfile";
    API_Attribute attribute;
    attribute.header.type = Host::ProfileAttribute;
    attribute.header.flags = static_cast<UInt16>(record.flags);
    GS::UniString name = AttributeNaming::ApplyName(record.name, attempt, attribute.header, nameOut);
    attribute.header.uniName = &name;
    // The order is crossed: typeBit2 goes to use[1] and typeBit1 to use[2], so a record with only
    // typeBit1 set sets use[2] alone. SameProfile compares these fields with stored profiles, so a
    // changed mapping could make profiles created earlier count as different.
    attribute.profile.use[0] = record.typeBit0;
    attribute.profile.use[1] = record.typeBit2;
    attribute.profile.use[2] = record.typeBit1;
    VectorImage image;
    // A record without an image still exports an empty VectorImage, so the host gets a definition
    // either way. A build error ends the work at once, with no try under another name.
    if (record.image != nullptr)
        if (const GSErrCode built = BuildProfileVectorImage(*this, image, *record.image); built != NoError)
            return {built, false};
    ScopedDefinitionExt definition;
    definition.profileVectorImage = image.Export();
    if (definition.profileVectorImage == nullptr)
        return {FillRecords::kOutOfMemory, false};
    const GSErrCode error = ACAPI_Attribute_CreateExt(&attribute, &definition);
    if (error == NoError) {
        KX_LOG_AS(false, kFunction, "AttributeCreator: Profile {0} successfully created\n", nameOut);
        Insert(profileIndexMap, record.index, attribute.header.index);
        return {NoError, false};
    }
    KX_LOG_AS(false, kFunction, "AttributeCreator Error: Profile {0} failed to create with {1}\n", nameOut,
        Host::ErrorName(error));
    if (error != APIERR_ATTREXIST)
        return {error, false};
    API_Attribute existing;
    if (ReadExisting(attribute, existing) != NoError || !SameProfile(attribute, existing, image))
        return {error, true};
    Insert(profileIndexMap, record.index, existing.header.index);
    // A reused profile answers NoError, where fills, surface materials and building materials
    // answer APIERR_ATTREXIST; the code does not tell the caller that nothing new was made.
    return {NoError, false};
}

// ---- composites

GSErrCode ACAttributeCreator::CreateComposite(const CompositeStruct& record, std::wstring& nameOut, std::wstring& report,
    int32_t attempt)
{
    return Numbered(attempt, "ACAttributeCreator::CreateComposite",
        "AttributeCreator Error: Composite {0} failed to create with {1}\n", nameOut,
        [&](int32_t a) { return CompositeAttempt(record, nameOut, report, a); });
}

ACAttributeCreator::Attempt ACAttributeCreator::CompositeAttempt(const CompositeStruct& record, std::wstring& nameOut,
    std::wstring& report, int32_t attempt)
{
    static constexpr char kFunction[] = "ACAttributeCreator::CreateComposite";
    API_Attribute attribute;
    attribute.header.type = Host::CompositeAttribute;
    AttributeNaming::ApplyName(record.name, attempt, attribute.header, nameOut);
    KX_LOG_AS(false, kFunction, "CreateComposite wchar name: {0}\n", nameOut);
    ScopedDefinitionExt definition;
    if (const GSErrCode built = CompositeRecords::BuildDefinition(record, buildingMaterialIndexMap, attribute, definition);
        built != NoError)
        return {built, false};
    GSErrCode error = NoError;
    // replaceId decides between changing an existing composite and creating one; the header's
    // index is set only for the change. A failed change returns at once, so only a create can
    // reach the name clash handling below. After either success CompositeMade takes over.
    if (record.replaceId != 0) {
        attribute.header.index = static_cast<Int16>(record.replaceId);
        if (error = ACAPI_Attribute_ModifyExt(&attribute, &definition); error != NoError)
            return {error, false};
    } else {
        error = ACAPI_Attribute_CreateExt(&attribute, &definition);
    }
    if (error == NoError)
        return {CompositeMade(record, attribute.header, nameOut, report), false};
    KX_LOG_AS(false, kFunction, "AttributeCreator Error: Composite {0} failed to create with {1}\n", nameOut,
        Host::ErrorName(error));
    if (error != APIERR_ATTREXIST)
        return {error, false};
    API_Attribute existing;
    if (ReadExisting(attribute, existing) != NoError || !IsSameComposite(attribute, existing, definition))
        return {error, true};
    return {CompositeReused(record, existing.header, nameOut, report), false};
}

// Finishes a composite that the host has created or modified. When storing the user data fails, a
// warning is added, the favourites are skipped and the answer stays NoError. A failed favourite
// also adds a warning, but its error becomes the answer although the composite stands.
GSErrCode ACAttributeCreator::CompositeMade(const CompositeStruct& record, const Host::AttributeHeader& header,
    const std::wstring& name, std::wstring& report)
{
    KX_LOG_AS(false, "ACAttributeCreator::CreateComposite", "AttributeCreator: Composite {0} successfully created\n", name);
    // Must come before AddCompositeFavorites, which takes the composite's host index from this
    // map.
    Insert(compositeIndexMap, record.index, header.index);
    if (UpdateCompositeUserDataAC(header, record) != NoError) {
        AppendWarning(report, kUserDataWarning);
        return NoError;
    }
    if (!record.addToFavorites)
        return NoError;
    const GSErrCode favorites = AddCompositeFavorites(record, name);
    if (favorites != NoError)
        AppendWarning(report, kFavoriteWarning);
    return favorites;
}

// Finishes a composite found equal to one already there. The answer is APIERR_ATTREXIST when the
// user data update fails or no favourites are wanted; otherwise it is the favourites' own code, so
// NoError when they succeed.
GSErrCode ACAttributeCreator::CompositeReused(const CompositeStruct& record, const Host::AttributeHeader& header,
    const std::wstring& name, std::wstring& report)
{
    Insert(compositeIndexMap, record.index, header.index);
    KorvexUserData document;
    CMaterialXMLParser::FillCompositeStructUserData(record, document);
    if (UpdateUserDataIfChanged(header, document, "composite") != NoError) {
        AppendWarning(report, kUserDataWarning);
        return APIERR_ATTREXIST;
    }
    if (!record.addToFavorites)
        return APIERR_ATTREXIST;
    const GSErrCode favorites = AddCompositeFavorites(record, name);
    if (favorites != NoError)
        AppendWarning(report, kFavoriteWarning);
    return favorites;
}

bool ACAttributeCreator::IsSameComposite(const API_Attribute& newAttribute, const API_Attribute& existing,
    const API_AttributeDefExt& newDefinition)
{
    return CompositeRecords::IsSame(newAttribute, existing, newDefinition);
}

// Creates a favourite for each element kind whose bit is set in the record's flags, from that
// kind's default element with the composite put in. The first failure ends the loop, and
// favourites already made stay.
GSErrCode ACAttributeCreator::AddCompositeFavorites(const CompositeStruct& record, const std::wstring& name)
{
    for (const CompositeRecords::ElementKind& kind : CompositeRecords::kElementKinds) {
        if ((record.flags & kind.useBit) == 0)
            continue;
        // Gives the recorded host index, or adds and gives 0 when there is none. CompositeMade and
        // CompositeReused both record the index before they call this method.
        const int32_t composite = compositeIndexMap.try_emplace(record.index, 0).first->second;
        API_Element element;
        element.header.type = kind.type;
        ACAPI_Element_GetDefaults(&element, nullptr);
        CompositeRecords::UseComposite(element, static_cast<Int16>(composite));
        // The name gets kind.step spaces at its end, two for a step of 2, so kinds with different
        // steps get different favourite names for the same composite.
        const GS::UniString favoriteName = GS::UniString::FromWide(name + std::wstring(kind.step, L' '));
        const GSErrCode created =
            CompositeRecords::CreateFavorite(element, CompositeRecords::FavoriteFolder(record.favoriteAttributes, kind), favoriteName);
        if (created != NoError)
            return created;
    }
    return NoError;
}

// Puts a composite already in compositeIndexMap on the selected elements that can take it.
// changedCount is added to and not reset, so the caller sets its start value. A composite without
// an entry answers -1, an empty selection NoError with nothing changed, and a failed undoable
// command throws KXException instead of returning its code.
GSErrCode ACAttributeCreator::AssignCompositeToSelection(const CompositeStruct& record, std::wstring& nameOut,
    int32_t& changedCount)
{
    static constexpr char kFunction[] = "ACAttributeCreator::AssignCompositeToSelection";
    nameOut = GS::UniString::FromUtf8(record.name).ToWide();
    const auto mapped = compositeIndexMap.find(record.index);
    if (mapped == compositeIndexMap.end())
        return -1;
    const Int16 composite = static_cast<Int16>(mapped->second);
    API_Attribute attribute;
    attribute.header.type = Host::CompositeAttribute;
    attribute.header.index = composite;
    GS::UniString hostName;
    attribute.header.uniName = &hostName;
    // The host's name can differ from the record's, for example by an attempt number, so it is
    // preferred when it can be read; otherwise the record's name stays.
    if (ACAPI_Attribute_Get(&attribute) == NoError)
        nameOut = hostName.ToWide();
    Host::SelectionInfo selection;
    GS::Array<Host::SelectionEntry> entries;
    const GSErrCode selected = ACAPI_Selection_Get(&selection, &entries, false, true, false);
    // Freed straight after the call, so that none of the returns below leaks the handle.
    GS::DisposeHandle(selection.marquee);
    if (selected == APIERR_NOSEL || (selected == NoError && entries.IsEmpty()))
        return NoError;
    if (selected != NoError)
        return selected;
    const std::wstring undoName = LocalizationManager::GetW(LocalizedStringCode::STR_ASSIGN_SANDWICH);
    KX_LOG_AS(false, kFunction, "Undoable session: {0}", undoName);
    GSErrCode status = NoError;
    // The changes run inside one undoable command, so the user can undo them together. The lambda
    // answers NoError whatever happened to single elements: one that cannot be read or changed is
    // passed over, and the loop goes on with the rest.
    const GSErrCode command = ACAPI_CallUndoableCommand(GS::UniString::FromWide(undoName), [&]() -> GSErrCode {
        for (const Host::SelectionEntry& entry : entries) {
            API_Element element;
            element.header.guid = entry.guid;
            status = ACAPI_Element_Get(&element, 0);
            if (status != NoError || CompositeRecords::KindUsing(element.header.type, record.flags) == nullptr)
                continue;
            CompositeRecords::UseComposite(element, composite);
            status = ACAPI_Element_Change(&element, Host::ChangeStructure, nullptr, 0);
            if (status == NoError)
                ++changedCount;
        }
        return NoError;
    });
    KX_LOG_AS(false, kFunction, "Undoable session end, {0}, {1}", 0, static_cast<int>(command));
    if (command != NoError)
        throw KXException(command, APIErrorTexts().GetText(command).c_str());
    return status;
}

void ACAttributeCreator::RunUpdater()
{
    CKorvexUpdater().RunUpdaterExecutable(L"ArchiCAD");
}

// Unpacks the colour first and then makes the same member call as GetNearestPen below, for callers
// that hold a packed value.
Int16 GetNearestPenForRGB(ACAttributeCreator& creator, UInt32 packedColor)
{
    return creator.GetNearestPen(NearestPen::FromPacked(packedColor));
}

Int16 GetNearestPen(ACAttributeCreator& creator, const NearestPen::RGBColor& color)
{
    return creator.GetNearestPen(color);
}
