/*
 * Answers the element routes by way of one table, m_kinds, which holds the bound list, delete, get
 * and set functions of each kind. Bind fills that table from the subclass's getters and has to run
 * before requests come, since an empty table leaves every kind without operations. A read creates
 * the kind's record, has the interface fill it and turns the parts asked for into JSON. A POST is
 * parsed, checked for a refusal and wrapped in a ModifyOperation, which the owner runs as an
 * undoable step, or which runs at once without an owner. A posted element takes the read path
 * backwards: JSON is laid over a record, and the record goes to the kind's set function.
 */
#include "Addon/ElementHandlerBase.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "Addon/AddonBase.h"
#include "Addon/IBeamHandler.h"
#include "Addon/IColumnHandler.h"
#include "Addon/IDoorHandler.h"
#include "Addon/ILampHandler.h"
#include "Addon/IObjectHandler.h"
#include "Addon/IOpeningHandler.h"
#include "Addon/IRoofHandler.h"
#include "Addon/IShellHandler.h"
#include "Addon/ISkylightHandler.h"
#include "Addon/ISlabHandler.h"
#include "Addon/IWallHandler.h"
#include "Addon/IWindowHandler.h"
#include "Addon/IZoneHandler.h"
#include "Addon/ModifyOperation.h"
#include "Diagnostics/exceptions.h"
#include "Elements/CreateElementInfo.h"
#include "Elements/ElementJson.h"
#include "Formats/CompactJsonWriter.h"
#include "Formats/JsonUtils.h"
#include "Formats/TStringId.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"

namespace {

// The words of the operation bits, in bit order.
constexpr const char* FeatureWords[] = {"list", "get", "modify", "create", "delete", "sync-position"};
constexpr std::size_t RoutePrefixLength = 8; // "element/"
// Kinds are indexed by their value; zones (18) are the highest served.
constexpr std::size_t KindSlots = EElementZone + 1;

// The read flags and their query keys, in reading order.
struct QueryFlag {
    const wchar_t* key;
    int flag;
};
// HandleRead walks this table, so a flag added here is read without further code.
// "solid_operations" has no entry: HandleRead reads it by a call of its own.
constexpr QueryFlag QueryFlags[] = {
    {L"geometry", ElementHandlerBase::FlagGeometry},
    {L"placement", ElementHandlerBase::FlagPlacement},
    {L"attributes", ElementHandlerBase::FlagAttributes},
    {L"quantities", ElementHandlerBase::FlagQuantities},
    {L"user_data", ElementHandlerBase::FlagUserData},
    {L"ifc", ElementHandlerBase::FlagIfc},
    {L"array", ElementHandlerBase::FlagArray},
};

// The body members a posted element may carry, and the flags they set.
constexpr std::pair<const char*, int> PostedParts[] = {
    {"placement", ElementHandlerBase::FlagPlacement},
    {"attributes", ElementHandlerBase::FlagAttributes},
    {"user_data", ElementHandlerBase::FlagUserData},
    {"ifc", ElementHandlerBase::FlagIfc},
    {"solid_operations", ElementHandlerBase::FlagSolidOperations},
};

// A posted header without "type", or with the route's kind.
bool IsOfKind(const Json::Value& header, TElementType type)
{
    // A "type" that is no string counts as a mismatch. HandleElementSet then throws, while
    // WriteRefusal stays silent and leaves the report to it.
    return !header.isMember("type") ||
        (header["type"].isString() && ElementTypeFromString(header["type"].asString()) == type);
}

// The id of the element a posted element writes: the given one, else its header's
// "id"; empty for a new element.
TStringId PostedId(const std::string& givenId, const Json::Value& header)
{
    // The given id wins: the header's "id" is looked at only when the given one is empty.
    TStringId id(givenId);
    if (givenId.empty() && header.isMember("id"))
        ReadStringId(header, "id", id);
    return id;
}

// Sets or clears the flag by the query key; an absent key keeps the default,
// anything that is no number other than 0 clears it.
void ReadQueryFlag(const URI& uri, const wchar_t* key, int flag, int& flags)
{
    int value = 0;
    // The count tells an absent key from one with the value 0; without it every missing key would
    // clear its default.
    if (uri.GetParameters().count(key) == 0)
        return;
    uri.GetParameter(key, value);
    // With the defaults of a read by id, 0x14 (attributes and user data), "attributes=0" leaves
    // 0x10 and "geometry=1" gives 0x15.
    flags = value != 0 ? (flags | flag) : (flags & ~flag);
}

// Binds the slot to the kind's interface; the record cast is safe because the
// records are made by kind (CreateElementInfo).
template <typename Interface, typename Record>
void BindKind(auto& slot, Interface* handler, void (Interface::*list)(std::vector<std::string>&),
    void (Interface::*remove)(const std::vector<std::string>&), void (Interface::*get)(int, Record*),
    std::string (Interface::*set)(int, Record*))
{
    // The slot keeps its null handler and its empty functions. Calling an empty std::function
    // throws, which is why access goes through OperationsOf, which tests the handler.
    if (handler == nullptr)
        return;
    // The slot and the lambdas below keep the bare pointer and own nothing, so the interface must
    // live as long as the binding is used.
    slot.handler = handler;
    slot.list = [handler, list](std::vector<std::string>& ids) { (handler->*list)(ids); };
    slot.remove = [handler, remove](const std::vector<std::string>& ids) { (handler->*remove)(ids); };
    // The cast is unchecked. FillElementInfo picks the slot by the record's own header type, so
    // that type has to agree with the class the record was created as.
    slot.get = [handler, get](int flags, TElementInfo& info) { (handler->*get)(flags, static_cast<Record*>(&info)); };
    slot.set = [handler, set](int flags, TElementInfo& info) {
        return (handler->*set)(flags, static_cast<Record*>(&info));
    };
}

// The flags of the element at `index` of a list of `count`: its place in the batch.
int BatchFlags(int flags, int index, int count)
{
    // The size goes above bit 15, the part flags stay below. With flags 0x4 and three elements,
    // the first gets 0x34004, the second 0x30004 and the last 0x32004. A list of one gets both
    // marks, the same as SingleElement.
    int elementFlags = flags | (count << ElementHandlerBase::BatchSizeShift);
    if (index == 0)
        elementFlags |= ElementHandlerBase::FlagFirstOfBatch;
    if (index == count - 1)
        elementFlags |= ElementHandlerBase::FlagLastOfBatch;
    return elementFlags;
}

// Whether an id comes more than once; `order` holds the positions of the ids in
// the order of their names.
bool HasRepeatedId(const std::vector<std::string>& ids, const std::vector<std::size_t>& order)
{
    // Comparing neighbours is enough only because the order is sorted by id, which puts equal ids
    // side by side. For the ids b, a, b the order starts with position 1, and positions 0 and 2
    // follow next to each other and match.
    return std::adjacent_find(order.begin(), order.end(),
               [&ids](std::size_t left, std::size_t right) { return ids[left] == ids[right]; }) != order.end();
}

} // namespace

// The interfaces cannot be bound here: during base construction a virtual getter reaches this
// class's version, which returns null. Bind is a separate call for a finished object.
ElementHandlerBase::ElementHandlerBase() = default;

ElementHandlerBase::~ElementHandlerBase() = default;

void ElementHandlerBase::Bind(AddonBase* owner)
{
    m_owner = owner;
    // Every slot is reset first, so a second Bind leaves nothing of the first, not even for a kind
    // whose getter now returns null.
    m_kinds.assign(KindSlots, KindOperations());
    // In each of these calls the handler and the four member pointers must agree on the interface,
    // or template deduction fails to compile. The slot index is not checked that way: a wrong kind
    // value would compile and bind the interface to another kind's route.
    BindKind(m_kinds[EElementWall], GetWallHandler(), &IWallHandler::ListWalls, &IWallHandler::DeleteWalls, &IWallHandler::GetWallInfo,
        &IWallHandler::SetWallInfo);
    BindKind(m_kinds[EElementSlab], GetSlabHandler(), &ISlabHandler::ListSlabs, &ISlabHandler::DeleteSlabs, &ISlabHandler::GetSlabInfo,
        &ISlabHandler::SetSlabInfo);
    BindKind(m_kinds[EElementShell], GetShellHandler(), &IShellHandler::ListShells, &IShellHandler::DeleteShells, &IShellHandler::GetShellInfo,
        &IShellHandler::SetShellInfo);
    BindKind(m_kinds[EElementRoof], GetRoofHandler(), &IRoofHandler::ListRoofs, &IRoofHandler::DeleteRoofs, &IRoofHandler::GetRoofInfo,
        &IRoofHandler::SetRoofInfo);
    BindKind(m_kinds[EElementColumn], GetColumnHandler(), &IColumnHandler::ListColumns, &IColumnHandler::DeleteColumns, &IColumnHandler::GetColumnInfo,
        &IColumnHandler::SetColumnInfo);
    BindKind(m_kinds[EElementBeam], GetBeamHandler(), &IBeamHandler::ListBeams, &IBeamHandler::DeleteBeams, &IBeamHandler::GetBeamInfo,
        &IBeamHandler::SetBeamInfo);
    BindKind(m_kinds[EElementDoor], GetDoorHandler(), &IDoorHandler::ListDoors, &IDoorHandler::DeleteDoors, &IDoorHandler::GetDoorInfo,
        &IDoorHandler::SetDoorInfo);
    BindKind(m_kinds[EElementWindow], GetWindowHandler(), &IWindowHandler::ListWindows, &IWindowHandler::DeleteWindows, &IWindowHandler::GetWindowInfo,
        &IWindowHandler::SetWindowInfo);
    BindKind(m_kinds[EElementSkylight], GetSkylightHandler(), &ISkylightHandler::ListSkylights, &ISkylightHandler::DeleteSkylights, &ISkylightHandler::GetSkylightInfo,
        &ISkylightHandler::SetSkylightInfo);
    BindKind(m_kinds[EElementLamp], GetLampHandler(), &ILampHandler::ListLamps, &ILampHandler::DeleteLamps, &ILampHandler::GetLampInfo,
        &ILampHandler::SetLampInfo);
    BindKind(m_kinds[EElementObject], GetObjectHandler(), &IObjectHandler::ListObjects, &IObjectHandler::DeleteObjects, &IObjectHandler::GetObjectInfo,
        &IObjectHandler::SetObjectInfo);
    BindKind(m_kinds[EElementOpening], GetOpeningHandler(), &IOpeningHandler::ListOpenings, &IOpeningHandler::DeleteOpenings, &IOpeningHandler::GetOpeningInfo,
        &IOpeningHandler::SetOpeningInfo);
    BindKind(m_kinds[EElementZone], GetZoneHandler(), &IZoneHandler::ListZones, &IZoneHandler::DeleteZones, &IZoneHandler::GetZoneInfo,
        &IZoneHandler::SetZoneInfo);
}

IElementHandler* ElementHandlerBase::GetInterface(TElementType type) const
{
    const KindOperations* operations = OperationsOf(type);
    return operations ? operations->handler : nullptr;
}

const ElementHandlerBase::KindOperations* ElementHandlerBase::OperationsOf(TElementType type) const
{
    // Before Bind the vector is empty, so the size test turns every kind away. The handler test
    // comes last because it reads the slot that the first two tests prove to exist.
    if (type < 0 || static_cast<std::size_t>(type) >= m_kinds.size() || m_kinds[type].handler == nullptr)
        return nullptr;
    // The pointer leads into m_kinds, which Bind refills, so it is meant for use at once and not
    // for keeping.
    return &m_kinds[type];
}

std::string ElementHandlerBase::FeaturesToText(int mask)
{
    std::string words;
    // Bits beyond the table have no word and are passed over: mask 65 gives "[list]", and mask 64
    // gives an empty text rather than empty brackets.
    for (std::size_t bit = 0; bit < std::size(FeatureWords); ++bit) {
        if ((mask & (1 << bit)) == 0)
            continue;
        if (!words.empty())
            words += ',';
        words += FeatureWords[bit];
    }
    return words.empty() ? words : "[" + words + "]";
}

int ElementHandlerBase::GetFeatures(TElementType type)
{
    const KindOperations* operations = OperationsOf(type);
    return operations ? operations->handler->GetFeatures(type) : 0;
}

void ElementHandlerBase::ListElements(TElementType type, std::vector<std::string>& ids)
{
    // Clearing first makes a kind without an interface come out as an empty list, even when the
    // caller hands in a used vector.
    ids.clear();
    if (const KindOperations* operations = OperationsOf(type))
        operations->list(ids);
}

void ElementHandlerBase::DeleteElements(TElementType type, const std::vector<std::string>& ids)
{
    // A kind without an interface is passed over silently here, whereas FillElementInfo throws for
    // it.
    if (const KindOperations* operations = OperationsOf(type))
        operations->remove(ids);
}

void ElementHandlerBase::FillElementInfo(TElementInfo& info, int flags)
{
    const KindOperations* operations = OperationsOf(info.header.type);
    // Without the throw, an unfilled record would be answered as if its starting values were the
    // host's. HandleRead turns the exception into a 500.
    if (operations == nullptr)
        throw KXException(0, "Unsupported element type");
    operations->get(flags, info);
}

Json::Value ElementHandlerBase::ErrorBody(const KXException& exception)
{
    Json::Value body(Json::objectValue);
    body["error"] = exception.GetErrorCode();
    body["error_message"] = CUtils::WstringToStringUTF8(exception.GetError());
    // The exception's text without its backtrace: an answer tells the client what
    // failed, not the addresses and symbols of the process.
    body["exception"] = exception.ToString(0, false);
    return body;
}

int ElementHandlerBase::PostedFlags(int flags, const Json::Value& element)
{
    // Only the presence of a member counts, so one with the value null sets its flag too. Flags
    // are added and never cleared: 0 with "placement" and "ifc" gives 0x22. The element must be a
    // JSON object, which the callers in this class check first.
    for (const auto& [member, flag] : PostedParts) {
        if (element.isMember(member))
            flags |= flag;
    }
    return flags;
}

bool ElementHandlerBase::ParseBody(const std::string& text, Json::Value& body)
{
    std::string errors;
    if (JsonUtils::ParseUtf8(text, body, errors))
        return true;
    // Replaces whatever the parser left in the body, so that the caller can send it as the answer
    // unchanged.
    body = Json::Value(Json::objectValue);
    body["message"] = errors;
    body["code"] = MalformedBodyCode;
    return false;
}

void ElementHandlerBase::HandleRequest(HTTPRequest& request)
{
    const std::string localPart = CUtils::WstringToStringUTF8(request.GetURI().GetLocalPart());
    // The size test keeps substr from starting past the end of a short path, which would throw;
    // such a path gives an empty kind.
    const std::string kindText = localPart.size() > RoutePrefixLength ? localPart.substr(RoutePrefixLength) : "";
    const TElementType type = ElementTypeFromString(kindText);
    // Only the name is judged here. A known kind without an interface goes on, and a list read of
    // it answers with null elements.
    if (type == EElementUnknown) {
        request.RespondHttp(kindText + " is not supported element type", 400, "text/html; charset=utf-8");
        return;
    }
    std::wstring id;
    request.GetURI().GetParameter(L"id", id);
    // Every method other than POST is a read, PUT and DELETE included; deletions come in the body
    // of a POST.
    if (request.GetMethod() == "POST")
        HandleModification(request, type, CUtils::WstringToStringUTF8(id));
    else
        HandleRead(request, type, CUtils::WstringToStringUTF8(id));
}

void ElementHandlerBase::HandleRead(HTTPRequest& request, TElementType type, const std::string& id)
{
    const URI& uri = request.GetURI();
    // A read by id brings attributes and user data unless the query turns them off; a list read
    // starts with the header alone.
    int flags = id.empty() ? 0 : (FlagAttributes | FlagUserData);
    for (const QueryFlag& query : QueryFlags)
        ReadQueryFlag(uri, query.key, query.flag, flags);
    double minOpeningSize = 0.0;
    uri.GetParameter(L"min_opening_size", minOpeningSize);
    ReadQueryFlag(uri, L"solid_operations", FlagSolidOperations, flags);
    // Both answers are complete before anything is sent, so a KXException halfway through a list
    // still becomes a clean 500 and not a broken 200.
    try {
        if (id.empty()) {
            request.RespondJsonText(ElementsAnswerText(type, flags, minOpeningSize));
            return;
        }
        Json::Value answer;
        // The element is marked as a batch of one, so the interface sees the same flags as for a
        // list with a single entry.
        HandleElement(type, id, flags | SingleElement, minOpeningSize, answer);
        request.RespondJson(answer);
    } catch (const KXException& exception) {
        request.RespondJson(ErrorBody(exception), 500);
    }
}

void ElementHandlerBase::HandleModification(HTTPRequest& request, TElementType type, const std::string& id)
{
    // Perform answers the request: it must run while the worker still waits
    // for it, so a POST goes to the main thread whether requests are marshalled
    // or not.
    if (m_owner != nullptr && m_owner->HandleRequestInMainThread(*this, request, true))
        return;
    Json::Value body;
    if (!ParseBody(request.GetBody(), body)) {
        request.RespondJson(body, 400);
        return;
    }
    // The body is moved into the operation and must not be read here afterwards.
    auto operation = std::make_unique<ModifyOperation>(this, &request, type, std::move(body), id);
    // Asked before the operation is handed on, so a refused POST changes nothing and starts no
    // undoable step.
    if (const std::string refusal = operation->WriteRefusal(); !refusal.empty()) {
        Json::Value answer(Json::objectValue);
        answer["message"] = refusal;
        answer["code"] = RefusedCreationCode;
        request.RespondJson(answer, 400);
        return;
    }
    if (m_owner == nullptr) {
        operation->Perform();
        return;
    }
    // release() gives up ownership with the call; the operation must not be touched here after it.
    m_owner->ExecuteUndoableOperation(operation.release());
}

void ElementHandlerBase::HandleElements(TElementType type, int flags, double minOpeningSize, Json::Value& out)
{
    std::vector<std::string> ids;
    ListElements(type, ids);
    const int count = static_cast<int>(ids.size());
    for (int i = 0; i < count; ++i) {
        // The slot is made by position or by id. With no ids no slot is made, so a null value
        // stays null, the form that ElementsAnswerText writes as fixed text. An id listed twice
        // gets the same slot again.
        Json::Value& slot = (flags & FlagArray) ? out[i] : out[ids[i]];
        HandleElement(type, ids[i], BatchFlags(flags, i, count), minOpeningSize, slot);
    }
}

// Has to write the same text as HandleElements followed by the JSON writer, so a change to the
// form of one needs the same change in the other. HandleElements itself is called from here only
// for repeated ids.
std::string ElementHandlerBase::ElementsAnswerText(TElementType type, int flags, double minOpeningSize)
{
    std::vector<std::string> ids;
    ListElements(type, ids);
    if (ids.empty())
        return R"({"elements":null})";
    // The keyed form is an object: its members go in the order of their names.
    std::vector<std::size_t> order(ids.size());
    // Positions are sorted instead of the ids, because the elements are read, and their offsets
    // kept, in list order. For the ids b, a the order becomes 1, 0.
    std::iota(order.begin(), order.end(), std::size_t{0});
    const bool keyed = (flags & FlagArray) == 0;
    if (keyed) {
        std::sort(order.begin(), order.end(), [&ids](std::size_t left, std::size_t right) { return ids[left] < ids[right]; });
        // An id listed twice merges its elements into one member: left to the tree.
        if (HasRepeatedId(ids, order)) {
            Json::Value answer;
            HandleElements(type, flags, minOpeningSize, answer["elements"]);
            return CompactJsonWriter::ToString(answer);
        }
    }
    // Each element's text is written as soon as it is read, so that no tree of the
    // whole list is built (and freed) at once; the elements are read in list order.
    // The array form goes straight into the answer, the keyed one is put in order
    // after.
    std::string answer = keyed ? R"({"elements":{)" : R"({"elements":[)";
    std::string keyedTexts;
    std::string& target = keyed ? keyedTexts : answer;
    // One entry more than there are ids, so that the text of element i always ends at begins[i +
    // 1], for the last one too. Texts of 10 and 7 characters give 0, 10, 17. Only the keyed form
    // reads the offsets back.
    std::vector<std::size_t> begins(ids.size() + 1);
    const int count = static_cast<int>(ids.size());
    for (int i = 0; i < count; ++i) {
        if (!keyed && i > 0)
            answer += ',';
        Json::Value element;
        HandleElement(type, ids[i], BatchFlags(flags, i, count), minOpeningSize, element);
        begins[i] = target.size();
        CompactJsonWriter::Append(element, target);
    }
    begins[ids.size()] = target.size();
    if (!keyed) {
        answer += "]}";
        return answer;
    }
    // Room for each id with its two quotes, colon and comma, and for the two closing braces: two
    // ids of 36 characters add 2 * 40 + 2 = 82. The first id's length stands for all; longer ids
    // or escapes only make the string grow again.
    answer.reserve(answer.size() + keyedTexts.size() + ids.size() * (ids.front().size() + 4) + 2);
    for (std::size_t i : order) {
        // The positions are all different, so only the first one written equals the front and goes
        // without a comma.
        if (i != order.front())
            answer += ',';
        // Written as a JSON value so that the id is quoted and its special characters are escaped.
        CompactJsonWriter::Append(Json::Value(ids[i]), answer);
        answer += ':';
        // For the ids b, a with the offsets 0, 10, 17, this copies 7 characters from 10 for a,
        // then 10 characters from 0 for b.
        answer.append(keyedTexts, begins[i], begins[i + 1] - begins[i]);
    }
    answer += "}}";
    return answer;
}

void ElementHandlerBase::HandleElement(TElementType type, const std::string& id, int flags, double minOpeningSize,
    Json::Value& out)
{
    // The opening size goes in when the record is created, because the get functions take only
    // flags and the record.
    std::unique_ptr<TElementInfo> info = CreateElementInfo(type, TStringId(id), minOpeningSize);
    FillElementInfo(*info, flags);
    ElementToJson(*info, flags, out);
}

void ElementHandlerBase::ElementToJson(TElementInfo& info, int flags, Json::Value& out)
{
    // Through the const reference the const getters are chosen; ReadPostedShape uses the writable
    // ones. Each part is tested before its member is named, since out[...] would create the member
    // even for a part nobody asked for.
    const TElementInfo& record = info;
    info.header.ToJson(out["header"]);
    if (flags & FlagGeometry)
        info.geometry.ToJson(out["geometry"]);
    if (flags & FlagPlacement)
        record.GetPlacement().ToJson(out["placement"]);
    if (flags & FlagAttributes)
        record.GetAttributes().ToJson(out["attributes"]);
    if (flags & FlagQuantities)
        record.GetQuantities().ToJson(out["quantities"]);
    if (flags & FlagUserData)
        info.user_data.ToJson(out["user_data"]);
    if (flags & FlagIfc)
        info.ifc.ToJSON(out["ifc"]);
    if (flags & FlagSolidOperations)
        info.solid_operations.ToJson(out["solid_operations"]);
}

std::string ElementHandlerBase::HandleElementSet(TElementType type, int flags, const std::string& givenId,
    const Json::Value& element)
{
    // The object test comes first because JsonCpp allows a member lookup only on an object or
    // null.
    if (!element.isObject() || !element.isMember("header") || !element["header"].isObject())
        throw KXException(0, "Missing header info");
    const Json::Value& header = element["header"];
    // Must pass before the record is made: the record and the set function are both chosen by the
    // route's kind.
    if (!IsOfKind(header, type))
        throw KXException(0, "Type of the object doesn't match handler type");
    const int partFlags = PostedFlags(flags, element);
    std::unique_ptr<TElementInfo> info = PostedRecord(type, PostedId(givenId, header), partFlags, element);
    // User data and solid operations are read here and not in PostedRecord, so a record that is
    // built only to look for a refusal does not carry the posted ones.
    if (partFlags & FlagUserData)
        info->user_data.SetFromJson(element["user_data"]);
    if (partFlags & FlagSolidOperations)
        info->solid_operations.FromJson(element["solid_operations"]);
    const KindOperations* operations = OperationsOf(type);
    // For an element with an id, FillElementInfo has already thrown in this case; for a new one
    // this is the first test of it.
    if (operations == nullptr)
        throw KXException(0, "Unsupported element type");
    const std::string written = operations->set(partFlags, *info);
    // Compared with the given id, not the header's. With an empty given id, both the id of a new
    // element and one taken from the header are returned.
    return written == givenId ? std::string() : written;
}

std::unique_ptr<TElementInfo> ElementHandlerBase::PostedRecord(TElementType type, const TStringId& id, int flags,
    const Json::Value& element)
{
    std::unique_ptr<TElementInfo> info = CreateElementInfo(type, id, 0.0);
    // The host's values go in first and the posted ones over them; in the other order the host's
    // would overwrite what was posted. A new element has nothing to fetch, so its record is built
    // without asking the interface.
    if (id)
        FillElementInfo(*info, flags);
    ReadPostedShape(*info, flags, element);
    return info;
}

void ElementHandlerBase::ReadPostedShape(TElementInfo& info, int flags, const Json::Value& element)
{
    info.header.FromJson(element["header"]);
    if (flags & FlagPlacement)
        info.GetPlacement().FromJson(element["placement"]);
    if (flags & FlagAttributes)
        info.GetAttributes().FromJson(element["attributes"]);
}

std::string ElementHandlerBase::RefusalOfNewElement(const TElementInfo&)
{
    return {};
}

std::string ElementHandlerBase::RefusalOfChange(TElementType, const TStringId&, const Json::Value&)
{
    return {};
}

std::string ElementHandlerBase::WriteRefusal(TElementType type, const std::string& givenId,
    const Json::Value& element)
{
    // An element the write refuses on its own (no header, a wrong kind, a text too
    // long for its field, a member of the wrong type, an id that names no element
    // of the kind) is left to it, so that it is reported as it always was.
    if (!element.isObject() || !element["header"].isObject() || !IsOfKind(element["header"], type) ||
        OperationsOf(type) == nullptr)
        return {};
    try {
        // Only the presence of an id decides between the two questions; whether it names an
        // element is not looked up here.
        if (const TStringId id = PostedId(givenId, element["header"]))
            return RefusalOfChange(type, id, element);
        // Builds the record the way HandleElementSet would, but never calls the set function, so
        // the trial leaves the host's model as it was.
        return RefusalOfNewElement(*PostedRecord(type, TStringId(), PostedFlags(0, element), element));
    } catch (const std::exception&) {
        return {};
    }
}

void ElementHandlerBase::HandleElementsDelete(TElementType type, const Json::Value& value)
{
    std::vector<std::string> ids;
    if (value.isArray()) {
        // An entry that is no string goes on as an empty id, so the list keeps one id for each
        // entry.
        for (const Json::Value& entry : value)
            ids.push_back(entry.isString() ? entry.asString() : std::string());
    } else if (value.isString()) {
        ids.push_back(value.asString());
    } else if (value.isIntegral() && !value.isBool()) {
        // A whole number becomes its decimal text: 42 gives "42". The unsigned branch takes the
        // values from zero up, including those too large for a signed 64-bit number, and the
        // signed one is left with the negative ones.
        ids.push_back(value.isUInt64() ? std::to_string(value.asUInt64()) : std::to_string(value.asInt64()));
    } else {
        // Thrown before any deletion, for null, a boolean, an object or a number with a fraction.
        throw KXException(0, "Invalid elements_delete syntax. It must be either id directly or an array of ids");
    }
    // All ids go to the interface in a single call; an empty array makes that call with an empty
    // list.
    DeleteElements(type, ids);
}
