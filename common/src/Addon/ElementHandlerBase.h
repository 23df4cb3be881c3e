#pragma once
// The request handler of the element routes "element/<kind>/(id)": reads one
// element by id or every element of a kind as JSON, and applies a POST (deletions,
// then creations and changes) as one undo step of the host. It knows nothing of
// the host: every host access goes to the per-kind interfaces (IWallHandler ...)
// that a subclass returns from the getters; a null interface leaves its kind
// without a route.
//
// Answers: 200 with the JSON; 400 with a text body for a kind that names no
// element type; 400 {"message", "code": 15} for a POST body that is not JSON; 400
// {"message", "code": 16}, with nothing done, for a POST that would create an
// element without what its kind needs (RefusalOfNewElement) or write values the
// subclass refuses (RefusalOfChange); 500 {"error",
// "error_message", "exception"} for a KXException. A POST always runs on the
// host's main thread: from a worker it moves itself there first, so that the
// request is answered before the worker returns. Texts of a POST body that are
// not valid UTF-8 read with U+FFFD in place of each invalid sequence, as the
// attribute routes read them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "Elements/TElementType.h"
#include "Library/DLLExport.h"
#include "Network/MHTTPRequestHandler.h"

class AddonBase;
class HTTPRequest;
class IBeamHandler;
class IColumnHandler;
class IDoorHandler;
class IElementHandler;
class ILampHandler;
class IObjectHandler;
class IOpeningHandler;
class IRoofHandler;
class IShellHandler;
class ISkylightHandler;
class ISlabHandler;
class IWallHandler;
class IWindowHandler;
class IZoneHandler;
class KXException;
class TElementInfo;
class TStringId;

class DLLExport ElementHandlerBase : public MHTTPRequestHandler {
public:
    // Request flags: the parts to read or write, and the place in a batch.
    static constexpr int FlagGeometry = 0x1;
    static constexpr int FlagPlacement = 0x2;
    static constexpr int FlagAttributes = 0x4;
    static constexpr int FlagQuantities = 0x8;
    static constexpr int FlagUserData = 0x10;
    static constexpr int FlagIfc = 0x20;
    static constexpr int FlagSolidOperations = 0x40;
    static constexpr int FlagArray = 0x1000;
    static constexpr int FlagLastOfBatch = 0x2000;
    static constexpr int FlagFirstOfBatch = 0x4000;
    // The batch size sits above these bits.
    static constexpr int BatchSizeShift = 16;
    // A batch of one element, first and last.
    static constexpr int SingleElement = (1 << BatchSizeShift) | FlagFirstOfBatch | FlagLastOfBatch;
    // The "code" of the answer to a POST body that is not JSON.
    static constexpr int MalformedBodyCode = 15;
    // The "code" of the answer to a POST that would create an element without what
    // its kind needs, or write values its kind refuses.
    static constexpr int RefusedCreationCode = 16;

    ElementHandlerBase();
    ~ElementHandlerBase() override;

    // Keeps the owner (which runs modifications) and the interfaces of the getters.
    void Bind(AddonBase* owner);
    // The bound interface of a kind; null for kinds without one.
    IElementHandler* GetInterface(TElementType type) const;
    // "[list,get,delete]" for mask 19; empty for 0.
    static std::string FeaturesToText(int mask);

    void HandleRequest(HTTPRequest& request) override;
    virtual void HandleElements(TElementType type, int flags, double minOpeningSize, Json::Value& out);
    virtual void HandleElement(TElementType type, const std::string& id, int flags, double minOpeningSize,
        Json::Value& out);
    // Writes one posted element; the written element's id when it differs from
    // the given one, else empty.
    virtual std::string HandleElementSet(TElementType type, int flags, const std::string& id,
        const Json::Value& element);
    virtual void HandleElementsDelete(TElementType type, const Json::Value& ids);
    virtual int GetFeatures(TElementType type);
    // Why a new element cannot be made from the record a POST gave (its header, and
    // its placement and attributes where the POST has them, the rest as the record
    // starts); empty when it can. The base refuses nothing: a subclass names what
    // each kind it writes needs.
    virtual std::string RefusalOfNewElement(const TElementInfo& info);
    // Why the posted element cannot be written over the existing element `id`
    // names; empty when it can. The base refuses nothing and reads nothing: a
    // subclass that judges the values the change would write reads them with
    // PostedRecord.
    virtual std::string RefusalOfChange(TElementType type, const TStringId& id, const Json::Value& element);
    // RefusalOfNewElement of a posted element that names no existing element
    // (neither by the given id nor by its header's "id"), RefusalOfChange of one
    // that does.
    std::string WriteRefusal(TElementType type, const std::string& givenId, const Json::Value& element);

    virtual IWallHandler* GetWallHandler() { return nullptr; }
    virtual ISlabHandler* GetSlabHandler() { return nullptr; }
    virtual IShellHandler* GetShellHandler() { return nullptr; }
    virtual IRoofHandler* GetRoofHandler() { return nullptr; }
    virtual IColumnHandler* GetColumnHandler() { return nullptr; }
    virtual IBeamHandler* GetBeamHandler() { return nullptr; }
    virtual IDoorHandler* GetDoorHandler() { return nullptr; }
    virtual IWindowHandler* GetWindowHandler() { return nullptr; }
    virtual ISkylightHandler* GetSkylightHandler() { return nullptr; }
    virtual ILampHandler* GetLampHandler() { return nullptr; }
    virtual IObjectHandler* GetObjectHandler() { return nullptr; }
    virtual IOpeningHandler* GetOpeningHandler() { return nullptr; }
    virtual IZoneHandler* GetZoneHandler() { return nullptr; }

    virtual void ListElements(TElementType type, std::vector<std::string>& ids);
    virtual void DeleteElements(TElementType type, const std::vector<std::string>& ids);

    // Has the record's kind interface fill the parts the flags ask for.
    void FillElementInfo(TElementInfo& info, int flags);

    // The element answer: "header", then the parts whose flags are set.
    static void ElementToJson(TElementInfo& info, int flags, Json::Value& out);
    // The 500 body of a KXException.
    static Json::Value ErrorBody(const KXException& exception);
    // Parses a POST body; on failure, `body` becomes the 400 answer.
    static bool ParseBody(const std::string& text, Json::Value& body);
    // The flags with those of the parts ("placement", "attributes", "user_data",
    // "ifc", "solid_operations") the posted element carries.
    static int PostedFlags(int flags, const Json::Value& element);

protected:
    // The record a posted element writes: the kind's record with the id; with an id,
    // the host's values of the parts the flags name; then the posted header and, as
    // the flags say, placement and attributes over them.
    std::unique_ptr<TElementInfo> PostedRecord(TElementType type, const TStringId& id, int flags,
        const Json::Value& element);

private:
    // The operations of one kind's interface, bound to it.
    struct KindOperations {
        IElementHandler* handler = nullptr;
        std::function<void(std::vector<std::string>&)> list;
        std::function<void(const std::vector<std::string>&)> remove;
        std::function<void(int, TElementInfo&)> get;
        std::function<std::string(int, TElementInfo&)> set;
    };

    // Null for kinds outside the thirteen and for kinds without an interface.
    const KindOperations* OperationsOf(TElementType type) const;
    // The header and, as the flags say, the placement and attributes of a posted element.
    static void ReadPostedShape(TElementInfo& info, int flags, const Json::Value& element);
    void HandleRead(HTTPRequest& request, TElementType type, const std::string& id);
    // The answer to a list read as compact JSON text, byte for byte what
    // HandleElements' tree writes as, made one element at a time.
    std::string ElementsAnswerText(TElementType type, int flags, double minOpeningSize);
    void HandleModification(HTTPRequest& request, TElementType type, const std::string& id);

    AddonBase* m_owner = nullptr;
    // Indexed by the kind's value.
    std::vector<KindOperations> m_kinds;
};
