/*
 * Answers attribute requests by mapping the catalogue's kind to a host type and passing the work
 * to the listing, reader and writer helpers. Single reads and host listings both end in
 * ReadAttribute, which handles user data first and then the header or the details. Kinds without a
 * host list of their own are branched off before that mapping is used. Changes run inside one
 * undoable host command, and its failure leaves as an exception rather than a return code.
 */
#include "Attributes/AttributeHandler.h"

#include <json/value.h>

#include "APIErrorTexts.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Attributes/AttributeDetailReaders.h"
#include "Attributes/AttributeHeader.h"
#include "Attributes/AttributeListings.h"
#include "Attributes/AttributeWriter.h"
#include "CatalogueAttributes/AttributeUserData.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "UserData/KorvexUserData.h"

namespace {

constexpr const char* GatherFailed = "Failed to gather all attributes";

// The three-valued user-data filter of a listing's flags.
int UserDataFilter(int flags)
{
    // The "only with user data" flag wins when both filter flags are set.
    if ((flags & AttributeHandlerBase::FlagFilterUserData) != 0)
        return 1;
    return (flags & AttributeHandlerBase::FlagNoFilterUserData) != 0 ? -1 : 0;
}

// Fills in just the type and index, which together identify the attribute in the user-data calls.
Host::AttributeHeader UserDataKey(Int32 hostType, Int16 index)
{
    Host::AttributeHeader key;
    key.type = hostType;
    key.index = index;
    return key;
}

// An attribute that simply has no user data is not a failure; both codes are taken to mean that.
bool IsMissingUserData(GSErrCode error)
{
    return error == APIERR_NOUSERDATA || error == APIERR_BADINDEX;
}

} // namespace

// Kinds from pen to dimension preference carry the same numbers as the host's types and pass
// through by cast. Building materials are mapped by name before the range test. The result 0
// doubles as "no host attribute", which callers must test before calling the host.
Int32 AttributeHandler::HostAttributeTypeOf(TAttributeType type)
{
    if (type == EAttributeBuildingMaterial)
        return Host::BuildingMaterialAttribute;
    return type >= EAttributePen && type <= EAttributeDimensionPreference ? static_cast<Int32>(type) : 0;
}

void AttributeHandler::GetSupportedTypes(std::set<TAttributeType>& types)
{
    // Relies on the enumerators from pen to object being consecutive, since each number between
    // them is inserted as a kind.
    for (int type = EAttributePen; type <= EAttributeObject; ++type)
        types.insert(static_cast<TAttributeType>(type));
}

int AttributeHandler::GetAttribute(TAttributeType type, const std::string& id, int flags, Json::Value& out)
{
    // Must come before the index is parsed, because a library part's id may be a unique id instead
    // of a number.
    if (type == EAttributeObject)
        return AttributeListings::HandleGetLibraryPart(out, id, (flags & FlagDetails) != 0);
    const Int32 hostType = HostAttributeTypeOf(type);
    // A kind unknown to the host counts as success and leaves `out` untouched.
    if (hostType == 0)
        return NoError;
    Int16 index = 0;
    if (!AttributeWriter::ParseAttributeIndex(id, index)) {
        AttributeHeaders::WriteError(out, APIERR_BADINDEX, AttributeHeaders::GetDataFailed);
        return APIERR_BADINDEX;
    }
    // Filter 0 means a single read is never left out for its user data.
    return ReadAttribute(index, hostType, out, (flags & FlagDefinitions) != 0, (flags & FlagDetails) != 0,
        (flags & FlagUserData) != 0, 0);
}

int AttributeHandler::GetAttributes(TAttributeType type, int flags, Json::Value& out)
{
    switch (type) {
    case EAttributeTexture:
        return AttributeListings::ListTextures(out, (flags & FlagNoMissingPicture) != 0, (flags & FlagMissingPicture) != 0);
    case EAttributeObject:
        return AttributeListings::ListLibraryParts(out, (flags & FlagDetails) != 0, (flags & FlagArray) != 0);
    case EAttributeStory:
        return AttributeListings::ListStories(out);
    default:
        break;
    }
    const Int32 hostType = HostAttributeTypeOf(type);
    return hostType == 0 ? NoError : ListHostAttributes(hostType, flags, out);
}

GSErrCode AttributeHandler::ListHostAttributes(Int32 hostType, int flags, Json::Value& out)
{
    Int32 count = 0;
    if (const GSErrCode error = ACAPI_Attribute_GetNum(hostType, &count); error != NoError) {
        AttributeHeaders::WriteError(out, error, "Failed to get attributes count");
        return error;
    }
    const bool asArray = (flags & FlagArray) != 0;
    Json::Value& attributes = out["attributes"] = Json::Value(asArray ? Json::arrayValue : Json::objectValue);
    const int filter = UserDataFilter(flags);
    GSErrCode result = NoError;
    // The counter is Int32 and is checked against LastIndex before the cast to Int16, so a large
    // count cannot wrap the index.
    for (Int32 index = 1; index <= count && index <= AttributeHeaders::LastIndex; ++index) {
        Json::Value entry;
        result = ReadAttribute(static_cast<Int16>(index), hostType, entry, (flags & FlagDefinitions) != 0,
            (flags & FlagDetails) != 0, (flags & FlagUserData) != 0, filter);
        // Deleted slots and filtered attributes are normal gaps in a listing. The result is reset
        // so that such a gap at the end does not become the listing's return value.
        if (result == APIERR_DELETED || result == FilteredOut) {
            result = NoError;
            continue;
        }
        if (result == APIERR_BADINDEX)
            continue;
        // An attribute that failed for another reason is still listed, with its "error" members,
        // and the loop goes on. Array positions close up over gaps, while object keys keep the
        // index: with slot 2 deleted, slot 3 is array element 1 but key "3".
        if (asArray)
            attributes.append(entry);
        else
            attributes[std::to_string(index)] = entry;
    }
    return result;
}

// Decides on the filter before anything is written to `out`, so a filtered attribute leaves no
// trace there.
GSErrCode AttributeHandler::ReadUserDataMember(Int16 index, Int32 hostType, Json::Value& out, int filter)
{
    KorvexUserData userData;
    // The leading :: is required; without it the member function of the same name would be found
    // instead.
    const GSErrCode read = ::GetAttributeUserData(UserDataKey(hostType, index), userData);
    // With filter 1 any failed read leaves the attribute out, not only missing user data.
    if (read != NoError && filter == 1)
        return FilteredOut;
    if (read == NoError && filter == -1)
        return FilteredOut;
    // Missing user data goes on with the empty object; other host failures go back to the caller.
    if (read != NoError && !IsMissingUserData(read))
        return read;
    Json::Value& member = out["user_data"];
    userData.ToJson(member);
    // Indexing created the member, so it is removed again when there was nothing to write. The
    // reference must not be used after that.
    if (member.isNull())
        out.removeMember("user_data");
    return NoError;
}

GSErrCode AttributeHandler::ReadAttribute(Int16 index, Int32 hostType, Json::Value& out, bool definitions, bool details,
    bool userData, int filter)
{
    GSErrCode result = NoError;
    // User data is also read when only a filter is set, since the filter needs the outcome. Doing
    // it first spares filtered attributes the header and detail reads.
    if (filter != 0 || userData)
        result = ReadUserDataMember(index, hostType, out, filter);
    if (result == FilteredOut)
        return result;
    if (result == NoError) {
        if (details) {
            result = AttributeReaders::ReadAttributeDetails(index, hostType, out, definitions);
        } else {
            API_Attribute record;
            const std::string defaultName =
                hostType == Host::PenTableAttribute ? AttributeHeaders::PenTableDefaultName : "";
            // When user data was asked for, the header moves into its own "header" member beside
            // "user_data"; otherwise its members go straight into `out`.
            result = AttributeHeaders::ReadAttributeHeader(index, userData ? out["header"] : out, record, hostType,
                nullptr, defaultName);
        }
    }
    if (result == NoError)
        return NoError;
    out["error"] = result;
    // Keeps a more specific message that a reader has already written and adds the general one
    // only when there is none.
    if (!out.isMember("error_message"))
        out["error_message"] = GatherFailed;
    return result;
}

// A wrong kind or a malformed id comes back as a return code before the undo step opens. Once it
// has run, a failure is thrown as a KXException carrying the host's code.
int AttributeHandler::HandleSetAttribute(TAttributeType type, std::string& id, const Json::Value& data)
{
    const Int32 hostType = HostAttributeTypeOf(type);
    if (hostType == 0)
        return NotHostAttribute;
    Int16 index = 0;
    // An empty id skips the parsing and leaves the index at 0, the request for a new attribute.
    if (!id.empty() && !AttributeWriter::ParseAttributeIndex(id, index))
        return APIERR_BADINDEX;
    KX_LOG(false, "Undoable session: {0}", UndoName);
    GSErrCode setResult = NoError;
    const GSErrCode stepResult = ACAPI_CallUndoableCommand(GS::UniString::FromUtf8(UndoName), [&]() -> GSErrCode {
        setResult = AttributeWriter::SetAttribute(hostType, index, data);
        // Hands the index back to the caller through `id` when the call came without one.
        if (id.empty())
            id = std::to_string(index);
        // Returning the writer's code tells the host command whether the change succeeded.
        return setResult;
    });
    KX_LOG(false, "Undoable session end, {0}, {1}", static_cast<int>(stepResult), static_cast<int>(setResult));
    if (stepResult != NoError)
        throw KXException(stepResult, APIErrorTexts().GetText(stepResult).c_str());
    return NoError;
}

int AttributeHandler::GetAttributeUserData(TAttributeType type, const std::string& id, KorvexUserData& userData)
{
    const Int32 hostType = HostAttributeTypeOf(type);
    Int16 index = 0;
    if (hostType == 0)
        return -1;
    // An id that is no valid index reads as "no user data": success, with `userData` left as
    // passed in. SetAttributeUserData answers APIERR_BADINDEX for the same id.
    if (!AttributeWriter::ParseAttributeIndex(id, index))
        return NoError;
    const GSErrCode read = ::GetAttributeUserData(UserDataKey(hostType, index), userData);
    return IsMissingUserData(read) ? NoError : read;
}

int AttributeHandler::SetAttributeUserData(TAttributeType type, const std::string& id, const KorvexUserData& userData)
{
    const Int32 hostType = HostAttributeTypeOf(type);
    Int16 index = 0;
    if (hostType == 0)
        return -1;
    if (!AttributeWriter::ParseAttributeIndex(id, index))
        return APIERR_BADINDEX;
    return ::SetAttributeUserData(UserDataKey(hostType, index), userData);
}
