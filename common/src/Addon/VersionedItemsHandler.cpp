/*
 * Finds the composites and building materials of the open project that take part in the version
 * check, and acts on those found outdated. GatherVersionedItems comes first and lists the items
 * with their versions; GatherOutdatedItemsDetails then completes and marks the outdated ones, and
 * OnOutdatedVersionedItems asks the user about them. The three share the cached list and the two
 * project counters, so that the later calls drop an answer which belongs to a project no longer
 * open.
 */
#include "Addon/VersionedItemsHandler.h"

#include <set>

#include <json/value.h>

#include "Addon/AddonBase.h"
#include "Addon/AttributeHandlerBase.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "Text/StringUtils.h"
#include "UserData/KorvexUserData.h"

namespace {

// The read flags of the details: the attribute with its user data and sub-definitions.
constexpr int DetailFlags =
    AttributeHandlerBase::FlagDetails | AttributeHandlerBase::FlagUserData | AttributeHandlerBase::FlagDefinitions;

bool IsVersionedType(TAttributeType type)
{
    return type == EAttributeSandwich || type == EAttributeBuildingMaterial;
}

} // namespace

VersionedItemsHandler::VersionedItemsHandler(AttributeHandlerBase* attributes, AddonBase* addon)
    : m_attributes(attributes)
    , m_addon(addon)
{
}

int VersionedItemsHandler::GatherVersionedItems(std::vector<VersionedItemRecord>& items)
{
    if (!m_cacheValid) {
        m_cachedItems.clear();
        std::set<TAttributeType> types;
        m_attributes->GetSupportedTypes(types);
        // The set holds each type once, so no item is gathered twice through its type.
        for (TAttributeType type : types) {
            if (IsVersionedType(type))
                GatherType(type);
        }
        m_cacheValid = true;
    }
    // Set for a cached answer too. ProjectChanged drops the cache, so a valid cache belongs to the
    // current project.
    m_gatheredProject = m_project;
    items = m_cachedItems;
    return 0;
}

void VersionedItemsHandler::GatherType(TAttributeType type)
{
    Json::Value listing;
    // A type whose listing fails adds nothing, and the other types are still gathered. The object
    // test guards the operator[] below, which jsoncpp allows only on an object or null.
    if (m_attributes->GetAttributes(type, AttributeHandlerBase::FlagFilterUserData, listing) != 0 ||
        !listing.isObject())
        return;
    const Json::Value& attributes = listing["attributes"];
    // Keyed by the internal id; a handler that lists an array names it in "id".
    if (attributes.isObject()) {
        for (const std::string& id : attributes.getMemberNames())
            GatherAttribute(type, id, attributes[id]);
    } else if (attributes.isArray()) {
        for (const Json::Value& attribute : attributes) {
            if (attribute.isObject() && attribute["id"].isString())
                GatherAttribute(type, attribute["id"].asString(), attribute);
        }
    }
}

void VersionedItemsHandler::GatherAttribute(TAttributeType type, const std::string& id, const Json::Value& attribute)
{
    if (!attribute.isObject())
        return;
    VersionedItemRecord record;
    record.type = type;
    record.internal_id = id;
    const Json::Value& header = attribute["header"];
    // The name in the header wins; the attribute's own name is the fallback.
    const Json::Value& name = header.isObject() && header.isMember("name") ? header["name"] : attribute["name"];
    if (name.isString())
        record.name = CUtils::StringUTF8ToWstring(name.asString());
    const Json::Value& userData = attribute["user_data"];
    const Json::Value* unique = nullptr;
    if (userData.isObject() && userData["properties"].isObject() && userData["properties"]["unique"].isObject())
        unique = &userData["properties"]["unique"];
    if (unique != nullptr) {
        // A missing marker or the string "0" lets the item through. The string "1", an empty
        // string and the number 0 all leave it out.
        const Json::Value& marker = (*unique)[VersionedItemProperty];
        if (!marker.isNull() && !(marker.isString() && marker.asString() == "0"))
            return;
        const Json::Value& checked = (*unique)[CheckedVersionProperty];
        // The version already seen outranks the item's own: with version "2" and checked_version
        // "3" the record says "3". An item with neither is still listed, with an empty version.
        const Json::Value& version = checked.isString() ? checked : (*unique)[VersionProperty];
        if (version.isString())
            record.version = version.asString();
        if ((*unique)[GuidProperty].isString())
            record.guid = (*unique)[GuidProperty].asString();
    }
    m_cachedItems.push_back(std::move(record));
}

int VersionedItemsHandler::GatherOutdatedItemsDetails(std::vector<VersionedItemEntry>& outdated)
{
    if (GatheredInAnotherProject()) {
        KX_LOG(false, "VersionedItemsHandler: the project changed during the check; its answer is dropped");
        outdated.clear();
        return 0;
    }
    for (VersionedItemEntry& entry : outdated) {
        // An item whose details cannot be read stays in the list with null details and is marked
        // as well.
        if (m_attributes->GetAttribute(entry.type, entry.internal_id, DetailFlags, entry.details) != 0)
            entry.details = Json::Value();
        MarkChecked(entry);
    }
    // MarkChecked has just changed versions that the cache still holds in their old state.
    m_cacheValid = false;
    return 0;
}

void VersionedItemsHandler::MarkChecked(const VersionedItemEntry& entry)
{
    // The user data is read whole, changed in one property and written back, so the other
    // properties go back with it. If the read fails, nothing is written.
    KorvexUserData userData;
    if (m_attributes->GetAttributeUserData(entry.type, entry.internal_id, userData) != 0)
        return;
    userData.GetProperties().SetUniquePropertyValue(CheckedVersionProperty, entry.version);
    m_attributes->SetAttributeUserData(entry.type, entry.internal_id, userData);
}

void VersionedItemsHandler::OnOutdatedVersionedItems(std::vector<VersionedItemEntry>& outdated)
{
    // Tested again here because the project may also change after the details were gathered.
    if (GatheredInAnotherProject())
        return;
    std::wstring names;
    for (const VersionedItemEntry& entry : outdated) {
        // The break goes before each name but the first, so "A" and "B" give two lines with no
        // empty one at the end.
        if (!names.empty())
            names += L'\n';
        names += entry.name;
    }
    const std::wstring message = StringUtils::FormatWString(
        LocalizationManager::GetW(LocalizedStringCode::STR_NEW_VERSIONED_ITEMS_AVAILABLE), names);
    if (m_addon->ShowApproval(message, LocalizedStringCode::STR_MATERIAL_DIALOG_TITLE))
        m_addon->ExecuteAddonCommand(Korvec::ECommandDataVerification);
}
