/*
 * Fills the caller's JSON with textures, stories or library parts taken from the host. A listing
 * first asks the host for a count or for the story settings, then walks the items and stores small
 * JSON objects built by the helpers above it under "attributes". Textures are collected in a map
 * before anything is written, while library parts go straight into the output as they are read.
 * The lookup of a single library part and the listing share ReadLibraryPart, so both give a part
 * the same shape. Handles that the host returns are disposed of here, on the failure paths too.
 */
#include "Attributes/AttributeListings.h"

#include <cstring>
#include <limits>
#include <map>

#include <json/value.h>

#include "Api/ElementEditTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Attributes/AttributeFlagTables.h"
#include "Attributes/AttributeHeader.h"
#include "Attributes/HostHandleItems.h"
#include "Attributes/HostTexts.h"
#include "GS/UniString.h"

using AttributeHeaders::WriteError;

namespace AttributeListings {

namespace {

constexpr const char* CountFailed = "Failed to get attributes count";
constexpr const char* ListingsGatherFailed = "Failed to gather all attributes";

Json::Value TextureItem(const Host::MaterialData& material, const std::string& location)
{
    Json::Value item(Json::objectValue);
    // The status word goes through the same flag writer as a header's flags, hence the cast to 16
    // bits.
    AttributeFlags::WriteFlagMembers(AttributeFlags::Texture(), static_cast<UInt16>(material.textureStatus), item);
    item["missing_picture"] = material.texturePictureMissing;
    item["x_size"] = material.textureSizeX;
    item["y_size"] = material.textureSizeY;
    item["rotation"] = material.textureRotation;
    item["name"] = Utf8Of(material.textureName);
    item["location"] = location;
    return item;
}

// Whether the listing asked for leaves the material's texture out.
bool SkipsTexture(const Host::MaterialData& material, bool onlyPresent, bool onlyMissing)
{
    // A material without a texture path has no key for the listing, so it is left out whatever was
    // asked.
    if (material.texturePath[0] == u'\0')
        return true;
    // With both switches set, one of the two conditions holds for any material, so the listing
    // comes out empty.
    return (onlyPresent && material.texturePictureMissing) || (onlyMissing && !material.texturePictureMissing);
}

// The project's stories, at most as many as the settings name and the handle holds.
std::size_t StoryCount(const Host::StoryInfo& info)
{
    // Both ends count: stories -1 to 2 give 2 - (-1) + 1 = 4. The sum is done in long long so that
    // extreme settings cannot overflow, and a last story below the first gives 0.
    const long long named = static_cast<long long>(info.lastStory) - info.firstStory + 1;
    return named <= 0 ? 0 : std::min(static_cast<std::size_t>(named), HandleItemCount(info.stories));
}

// Needs i < count, with count taken from StoryCount, since the story array is indexed without a
// further check.
Json::Value StoryItem(const Host::StoryInfo& info, std::size_t i, std::size_t count)
{
    const Host::Story& story = (*info.stories)[i];
    Json::Value item(Json::objectValue);
    item["id"] = story.index;
    item["floor_id"] = story.floorId;
    item["level"] = story.level;
    // The last story is left open: nothing is read past the host's list.
    item["height"] = i + 1 < count ? (*info.stories)[i + 1].level - story.level : 0.0;
    // With ground floor counted as 1, indices 0 and 2 become 1 and 3, while -1 stays -1, so no
    // story gets the number 0. Without that setting the number is the index.
    item["no"] = story.index >= 0 && info.aboveGroundOne ? story.index + 1 : story.index;
    item["name"] = Utf8Of(story.name);
    item["display_on_sections"] = story.displayOnSections;
    item["not_mine"] = story.notMine;
    return item;
}

// The most digits a library part's index has (the host's are 32-bit).
constexpr std::size_t MaxIndexDigits = 10;

// Whether the id is a positive decimal number and nothing else, which names a
// library part by its index: `index` is that index, or 0 for a number past the
// host's indices.
bool IsIndexNumber(const std::string& id, Int32& index)
{
    // Leading zeros are dropped before the digits are counted: "007" gives 7. An empty id or one
    // of zeros alone has no such digit and is treated as a unique id.
    const std::size_t first = id.find_first_not_of('0');
    if (id.find_first_not_of("0123456789") != std::string::npos || first == std::string::npos)
        return false;
    const std::string digits = id.substr(first);
    // The length test comes first and keeps std::stoll within its range. "3000000000" has ten
    // digits but lies above 2147483647, so it still counts as a number, with index 0.
    const bool fits = digits.size() <= MaxIndexDigits && std::stoll(digits) <= std::numeric_limits<Int32>::max();
    index = fits ? static_cast<Int32>(std::stoll(digits)) : 0;
    return true;
}

void WriteLibraryPartDetails(Int32 index, const Host::LibPartRecord& part, Json::Value& details)
{
    details["index"] = index;
    details["file_name"] = FieldText(part.fileName);
    details["is_template"] = part.isTemplate ? 1 : 0;
    details["is_placeable"] = part.isPlaceable ? 1 : 0;
    details["missing_def"] = part.missingDefinition ? 1 : 0;
    details["version"] = part.version;
    // The location is copied by the handle's size, not up to a NUL, and must be copied before
    // ReadLibraryPart disposes of the handle. Without a handle the member is absent.
    if (part.location != nullptr)
        details["location"] = std::string(*part.location, GS::GetHandleSize(part.location));
    details["parent_id"] = FieldText(part.parentIdentifier);
}

} // namespace

GSErrCode ListTextures(Json::Value& out, bool onlyPresent, bool onlyMissing)
{
    Int32 count = 0;
    if (const GSErrCode error = ACAPI_Attribute_GetNum(Host::MaterialAttribute, &count); error != NoError) {
        WriteError(out, error, CountFailed);
        return error;
    }
    std::map<std::string, Json::Value> textures;
    GSErrCode result = NoError;
    // The counter is wider than the host's index, so it can step past 32767 and end the loop; the
    // second bound keeps the cast to Int16 exact.
    for (Int32 index = 1; index <= count && index <= AttributeHeaders::LastIndex; ++index) {
        API_Attribute record;
        record.header.type = Host::MaterialAttribute;
        record.header.index = static_cast<Int16>(index);
        const GSErrCode error = ACAPI_Attribute_Get(&record);
        // Deleted attributes leave gaps in the index range, so they are passed over without
        // affecting the result.
        if (error == APIERR_DELETED)
            continue;
        if (error == APIERR_BADINDEX) {
            // A bad index does not stop the walk, but its code is returned at the end in place of
            // the listing. Another error met later still ends the walk at once with its own code.
            result = error;
            continue;
        }
        if (error != NoError) {
            WriteError(out, error, ListingsGatherFailed);
            return error;
        }
        if (SkipsTexture(record.material, onlyPresent, onlyMissing))
            continue;
        const std::string location = Utf8Of(record.material.texturePath);
        // Materials that share a texture file share one entry, and the material with the highest
        // index supplies its values.
        textures[location] = TextureItem(record.material, location);
    }
    if (result != NoError)
        return result;
    Json::Value& attributes = out["attributes"] = Json::Value(Json::arrayValue);
    for (const auto& [key, item] : textures)
        attributes.append(item);
    return NoError;
}

GSErrCode ListStories(Json::Value& out)
{
    Host::StoryInfo info;
    if (const GSErrCode error = ACAPI_Environment(FourCharCode("GSTO"), &info, nullptr, nullptr); error != NoError) {
        // The handle is released here as well, in case the host allocated it before failing.
        GS::DisposeHandle(reinterpret_cast<GSHandle>(info.stories));
        WriteError(out, error, "Failed to get story info");
        return error;
    }
    out["first_story"] = info.firstStory;
    out["last_story"] = info.lastStory;
    out["active_story"] = info.activeStory;
    out["above_ground_1"] = info.aboveGroundOne ? 1 : 0;
    Json::Value& attributes = out["attributes"] = Json::Value(Json::objectValue);
    // The settings above are written as the host gives them; this count may be smaller than they
    // suggest when the handle holds fewer stories.
    const std::size_t count = StoryCount(info);
    for (std::size_t i = 0; i < count; ++i)
        attributes[std::to_string((*info.stories)[i].index)] = StoryItem(info, i, count);
    // StoryItem has copied everything it needs by now; no story may be touched after this.
    GS::DisposeHandle(reinterpret_cast<GSHandle>(info.stories));
    return NoError;
}

GSErrCode ReadLibraryPart(Int32 index, Json::Value& out, bool details)
{
    Host::LibPartRecord part;
    part.index = index;
    // The location is requested just for details, the one place that writes it.
    part.withLocation = details;
    if (const GSErrCode error = ACAPI_LibPart_Get(&part); error != NoError) {
        GS::DisposeHandle(part.location);
        return error;
    }
    Json::Value& header = out["header"];
    header["name"] = Utf8Of(part.documentName);
    header["id"] = FieldText(part.identifier);
    if (details)
        WriteLibraryPartDetails(index, part, out["details"]);
    GS::DisposeHandle(part.location);
    return NoError;
}

GSErrCode ListLibraryParts(Json::Value& out, bool details, bool asArray)
{
    Int32 count = 0;
    if (const GSErrCode error = ACAPI_LibPart_GetNum(&count); error != NoError) {
        WriteError(out, error, "Failed to get objects count");
        return error;
    }
    // Created before the walk, so a project without readable parts still gets an empty container.
    Json::Value& attributes = out["attributes"] = Json::Value(asArray ? Json::arrayValue : Json::objectValue);
    for (Int32 index = 1; index <= count; ++index) {
        // A part that cannot be read is left out; the listing goes on.
        Json::Value entry(Json::objectValue);
        if (ReadLibraryPart(index, entry, details) != NoError)
            continue;
        // Skipped parts leave no gap in the array, so a position there does not tell the part's
        // index; the object form keeps it as the key.
        if (asArray)
            attributes.append(entry);
        else
            attributes[std::to_string(index)] = entry;
    }
    return NoError;
}

GSErrCode HandleGetLibraryPart(Json::Value& out, const std::string& id, bool details)
{
    Int32 index = 0;
    if (IsIndexNumber(id, index)) {
        if (index == 0)
            return APIERR_BADINDEX;
    } else {
        Host::LibPartRecord part;
        // Copies at most one character less than the field holds, so a longer id is searched for
        // by its beginning.
        std::strncpy(part.identifier, id.c_str(), sizeof part.identifier - 1);
        if (const GSErrCode error = ACAPI_LibPart_Search(&part); error != NoError) {
            WriteError(out, error, "requested object can't be found");
            return error;
        }
        // The search serves to find the index; the part is then read in full just as for a numeric
        // id.
        index = part.index;
    }
    return ReadLibraryPart(index, out, details);
}

} // namespace AttributeListings
