/*
 * Keeps a settings document in step with the host project. EnsureLoaded reads the stored document,
 * merges the host's values over it and records in m_merged whether that happened. Later changes by
 * callers only raise m_modified; the way back to the host and the storage is taken once, in
 * ReleaseChanges, and depends on both flags. The two directions use the same keys, so a new place
 * setting needs a line in both MergePlace and WritePlace.
 */
#include "Settings/ProjectSettingsMirror.h"

#include <string>

#include "Api/EnvironmentTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/Geometry.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Formats/KXXMLUtils.h"
#include "GS/Array.h"
#include "GS/Guid.h"

namespace {

constexpr char kGuid[] = "GUID";
constexpr char kLongitude[] = "PLACE_LONGITUDE";
constexpr char kLatitude[] = "PLACE_LATITUDE";
constexpr char kAltitude[] = "PLACE_ALTITUDE";
constexpr char kNorth[] = "PLACE_NORTH";
constexpr char kTimeZone[] = "PLACE_TIMEZONE";

GSErrCode CustomAutoTexts(GS::Array<Host::AutoText>& texts)
{
    // The host takes the filter by address, hence the local variable.
    Int32 type = Host::CustomAutoTexts;
    return ACAPI_Goodies(FourCharCode("GATS"), &texts, &type, nullptr);
}

GSErrCode Place(Host::PlaceInfo& place)
{
    place = Host::PlaceInfo();
    return ACAPI_Environment(FourCharCode("GPLA"), &place, nullptr, nullptr);
}

} // namespace

void ProjectSettingsMirror::EnsureLoaded()
{
    if (m_loaded)
        return;
    // Raised before the work starts, so a nested call during the load returns at once instead of
    // loading again.
    m_loaded = true;
    m_merged = false;
    m_store.MakeDefault();
    const StoredSettings read = ReadStoredSettings(m_store);
    // A read that failed may have left part of a document behind, so the store starts again from
    // the defaults.
    if (read != StoredSettings::Read)
        m_store.MakeDefault();
    // A missing document does not stop the merge: with an open project the defaults are filled
    // from the host and stored. Without a merge the GUID is emptied, even one that was just read,
    // and m_merged stays false, which keeps ReleaseChanges from writing.
    if (!IsProjectOpen() || read == StoredSettings::Unreadable) {
        m_store.GetProperties().SetUniquePropertyValue(kGuid, std::string());
        return;
    }
    // While this flag is up, PropertiesChanged does not mark the object as modified, so a load by
    // itself leads to no write-back at the end.
    m_merging = true;
    const bool changed = MergeFromHost();
    m_merging = false;
    if (changed)
        StoreSettings(m_store);
    m_merged = true;
}

bool ProjectSettingsMirror::MergeFromHost()
{
    // The results are kept in variables first because a chain of calls joined by "or" would stop
    // at the first change and skip the remaining merges. MergeGuid stands first in the expression
    // for the same reason.
    const bool autoTexts = MergeAutoTexts();
    const bool place = MergePlace();
    return MergeGuid() || autoTexts || place;
}

bool ProjectSettingsMirror::MergeAutoTexts()
{
    GS::Array<Host::AutoText> texts;
    if (CustomAutoTexts(texts) != NoError)
        return false;
    KorvexXMLProperties properties = m_store.GetProperties();
    bool changed = false;
    for (const Host::AutoText& text : texts) {
        const std::string key = text.key.ToUtf8();
        // The exception is caught inside the loop, so a key that is refused costs that one
        // autotext and the rest are still merged.
        try {
            // An empty autotext removes the property instead of storing an empty value. The old
            // flag stands last, so the call is made even when an earlier autotext has already
            // changed something.
            changed = (text.value.IsEmpty() ? properties.ClearUniqueProperty(key.c_str())
                                            : SetProperty(key, KXXMLUtils::Utf8ToWchar(text.value.ToUtf8().c_str()))) ||
                      changed;
        } catch (const KXException& error) {
            KX_LOG_AS(true, "ProjectSettingsAC::EnsureLoaded", "Autotext {0} skipped: {1}", key, error.what());
        }
    }
    return changed;
}

bool ProjectSettingsMirror::MergePlace()
{
    Host::PlaceInfo place;
    if (Place(place) != NoError)
        return false;
    // In the lines below the call stands to the left of "or", so the later values are still set
    // after an earlier one has changed.
    bool changed = SetProperty(kLongitude, place.longitude);
    changed = SetProperty(kLatitude, place.latitude) || changed;
    changed = SetProperty(kAltitude, place.altitude) || changed;
    changed = SetProperty(kNorth, place.north) || changed;
    return SetProperty(kTimeZone, static_cast<int>(place.timeZone)) || changed;
}

bool ProjectSettingsMirror::MergeGuid()
{
    // A GUID that is already there is kept, so the project is given a new one only when it has
    // none.
    if (!m_store.GetProperties().GetUniquePropertyValue(kGuid, std::string()).empty())
        return false;
    return SetProperty(kGuid, KXXMLUtils::Utf8ToWchar(GS::Guid::Generate().ToString().c_str()));
}

void ProjectSettingsMirror::ReleaseChanges(const char* function) noexcept
{
    if (!m_modified)
        return;
    try {
        if (!m_merged) {
            KX_LOG_AS(true, function, "Settings changed without a merge with the project; the change is dropped");
            return;
        }
        // The document is stored whatever the host answered to the write-back.
        WriteBackToHost();
        StoreSettings(m_store);
    } catch (...) {
        // A destructor lets nothing out; the host keeps its settings.
    }
}

GSErrCode ProjectSettingsMirror::WriteBackToHost()
{
    const GSErrCode autoTexts = WriteAutoTexts();
    const GSErrCode place = WritePlace();
    // Both writes have been tried by now; when both fail, the error of the place is the one
    // reported.
    return place != NoError ? place : autoTexts;
}

GSErrCode ProjectSettingsMirror::WriteAutoTexts()
{
    GS::Array<Host::AutoText> texts;
    GSErrCode result = CustomAutoTexts(texts);
    if (result != NoError)
        return result;
    const KorvexXMLProperties properties = m_store.GetProperties();
    // The loop runs over the host's autotexts, not over the document, so a property without a
    // matching autotext is not sent and no new autotext is asked for.
    for (const Host::AutoText& text : texts) {
        const std::string key = text.key.ToUtf8();
        const std::string value = properties.GetUniquePropertyValue(key.c_str(), std::string());
        if (value == text.value.ToUtf8())
            continue;
        GS::UniString newValue = GS::UniString::FromUtf8(value);
        result = ACAPI_Goodies(FourCharCode("SAAT"), const_cast<GS::UniString*>(&text.key), &newValue, nullptr);
    }
    return result;
}

GSErrCode ProjectSettingsMirror::WritePlace()
{
    Host::PlaceInfo place;
    if (const GSErrCode error = Place(place); error != NoError)
        return error;
    const KorvexXMLProperties properties = m_store.GetProperties();
    // Starting from the host's own record keeps the fields that have no setting. The reads below
    // fall back to the host's value too, so a missing latitude, for example, leaves the latitude
    // as it is.
    Host::PlaceInfo wanted = place;
    wanted.longitude = properties.GetUniquePropertyValue(kLongitude, place.longitude);
    wanted.latitude = properties.GetUniquePropertyValue(kLatitude, place.latitude);
    wanted.altitude = properties.GetUniquePropertyValue(kAltitude, place.altitude);
    wanted.north = properties.GetUniquePropertyValue(kNorth, place.north);
    wanted.timeZone = properties.GetUniquePropertyValue(kTimeZone, static_cast<int>(place.timeZone));
    if (wanted == place)
        return NoError;
    return ACAPI_Environment(FourCharCode("CPLA"), &wanted, nullptr, nullptr);
}

bool ProjectSettingsMirror::GetLocationOffset(Point3DKX& offset)
{
    Host::Coord location;
    if (ACAPI_Database(FourCharCode("GOFS"), &location, nullptr, nullptr) != NoError) {
        offset = Point3DKX();
        return false;
    }
    offset.x = location.x;
    offset.y = location.y;
    offset.z = 0.0;
    return true;
}
