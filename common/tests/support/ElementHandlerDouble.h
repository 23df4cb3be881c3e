/*
 * Answers element requests from memory instead of a host program. The list, get and set methods of
 * each kind, generated by one macro, funnel into DoList, DoGet and DoSet, which first log the call
 * and then answer from what the test supplied through Store, SetFiller, FailOn and
 * RefuseNewElements. One mutex guards the log, the store, the callbacks and the counter, so the
 * code under test may call from other threads while the test reads Calls. The kinds without an
 * interface are fixed at construction and are read without the lock.
 */
#pragma once
// An element handler that serves all thirteen kinds from a small in-memory store
// and records every call it gets (operation, kind, id, flags, thread), so that
// tests see what the element routes ask of the host side. Deletions are
// overridden for walls only: every other kind keeps the default that refuses.
// A filler set by the test (support/ElementRecordFixture.h feeds one from a JSON
// fixture) gives the records their content. Header-only, so that fuzz targets use
// it as well.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Addon/ElementHandlerBase.h"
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
#include <functional>

#include "Diagnostics/exceptions.h"

namespace korvex::test {

// One logged call. RefusalOfNewElement adds the operation "refusal", with an empty id and the
// layer of the proposed element. GetFeatures and the handler getters leave no entry.
struct ElementCall {
    std::string operation; // "list", "delete", "get", "set"
    TElementType type = EElementUnknown;
    std::string id;
    int flags = 0;
    std::thread::id thread;
    // For "set": the layer the record carried.
    int layer = 0;
};

// The double's "get" fails for this id with KXException code 7.
constexpr const char* kFailingId = "broken";
constexpr int kFailingCode = 7;

// Only the list method passes its own kind on. Get and set take kind and id from the record's
// header, so the caller must have set header.type and header.id before the call, or the log shows
// the wrong kind.
#define KX_TEST_KIND_DOUBLE(Kind, Plural, Record)                                               \
    void List##Plural(std::vector<std::string>& ids) override { DoList(EElement##Kind, ids); }    \
    void Get##Kind##Info(int flags, Record* info) override { DoGet(flags, *info); }              \
    std::string Set##Kind##Info(int flags, Record* info) override { return DoSet(flags, *info); }

// The handler pointers it gives out point to this object itself, so the double must outlive all
// code that still holds one of them.
class ElementHandlerDouble : public ElementHandlerBase,
                             public IWallHandler,
                             public ISlabHandler,
                             public IBeamHandler,
                             public IColumnHandler,
                             public IRoofHandler,
                             public IShellHandler,
                             public IWindowHandler,
                             public IDoorHandler,
                             public ISkylightHandler,
                             public ILampHandler,
                             public IObjectHandler,
                             public IOpeningHandler,
                             public IZoneHandler {
public:
    // Every kind offers list, get, modify, create; walls delete too.
    static constexpr int kFeatures = 1 | 2 | 4 | 8;

    // Kinds whose getter answers null.
    explicit ElementHandlerDouble(std::set<TElementType> withoutInterface = {});

    // The ids that the kind lists, in order.
    void Store(TElementType type, std::vector<std::string> ids);
    // Fills each record that get is asked for (flags, record), after the header.
    void SetFiller(std::function<void(int, TElementInfo&)> filler);
    // The get of this id throws KXException (kFailingCode), as kFailingId does.
    void FailOn(const std::string& id);
    // Refuses new elements with the rule's text (none refused by default).
    void RefuseNewElements(std::function<std::string(const TElementInfo&)> rule);
    std::vector<ElementCall> Calls();
    std::vector<ElementCall> CallsOf(const std::string& operation);

    int GetFeatures(TElementType type) override;
    std::string RefusalOfNewElement(const TElementInfo& info) override;
    void DeleteWalls(const std::vector<std::string>& ids) override;

    KX_TEST_KIND_DOUBLE(Wall, Walls, TWallInfo)
    KX_TEST_KIND_DOUBLE(Slab, Slabs, TSlabInfo)
    KX_TEST_KIND_DOUBLE(Beam, Beams, TBeamInfo)
    KX_TEST_KIND_DOUBLE(Column, Columns, TColumnInfo)
    KX_TEST_KIND_DOUBLE(Roof, Roofs, TRoofInfo)
    KX_TEST_KIND_DOUBLE(Shell, Shells, TShellInfo)
    KX_TEST_KIND_DOUBLE(Window, Windows, TWindowInfo)
    KX_TEST_KIND_DOUBLE(Door, Doors, TDoorInfo)
    KX_TEST_KIND_DOUBLE(Skylight, Skylights, TSkylightInfo)
    KX_TEST_KIND_DOUBLE(Lamp, Lamps, TLampInfo)
    KX_TEST_KIND_DOUBLE(Object, Objects, TObjectInfo)
    KX_TEST_KIND_DOUBLE(Opening, Openings, TOpeningInfo)
    KX_TEST_KIND_DOUBLE(Zone, Zones, TZoneInfo)

    IWallHandler* GetWallHandler() override { return Served(EElementWall, this); }
    ISlabHandler* GetSlabHandler() override { return Served(EElementSlab, this); }
    IShellHandler* GetShellHandler() override { return Served(EElementShell, this); }
    IRoofHandler* GetRoofHandler() override { return Served(EElementRoof, this); }
    IColumnHandler* GetColumnHandler() override { return Served(EElementColumn, this); }
    IBeamHandler* GetBeamHandler() override { return Served(EElementBeam, this); }
    IDoorHandler* GetDoorHandler() override { return Served(EElementDoor, this); }
    IWindowHandler* GetWindowHandler() override { return Served(EElementWindow, this); }
    ISkylightHandler* GetSkylightHandler() override { return Served(EElementSkylight, this); }
    ILampHandler* GetLampHandler() override { return Served(EElementLamp, this); }
    IObjectHandler* GetObjectHandler() override { return Served(EElementObject, this); }
    IOpeningHandler* GetOpeningHandler() override { return Served(EElementOpening, this); }
    IZoneHandler* GetZoneHandler() override { return Served(EElementZone, this); }

private:
    // Called with this, Interface is deduced as ElementHandlerDouble, and each getter's return
    // statement converts the result to its own interface. A null pointer stays null in that
    // conversion, so a kind in m_withoutInterface really answers null.
    template <typename Interface>
    Interface* Served(TElementType type, Interface* handler)
    {
        return m_withoutInterface.count(type) ? nullptr : handler;
    }

    void DoList(TElementType type, std::vector<std::string>& ids);
    void DoGet(int flags, TElementInfo& info);
    std::string DoSet(int flags, TElementInfo& info);
    void Record(ElementCall call);

    std::set<TElementType> m_withoutInterface;
    // Not recursive: Record and Calls lock it themselves, so a method must call them before it
    // takes the lock, never while holding it.
    std::mutex m_mutex;
    std::map<TElementType, std::vector<std::string>> m_ids;
    std::function<void(int, TElementInfo&)> m_filler;
    std::function<std::string(const TElementInfo&)> m_refusal;
    // Starts with kFailingId; FailOn adds further ids, and none is ever taken out.
    std::set<std::string> m_failing{kFailingId};
    std::vector<ElementCall> m_calls;
    // One counter for all kinds: a new wall and then a new slab get "new-1" and "new-2".
    int m_created = 0;
};

#undef KX_TEST_KIND_DOUBLE


inline ElementHandlerDouble::ElementHandlerDouble(std::set<TElementType> withoutInterface)
    : m_withoutInterface(std::move(withoutInterface))
{
}

// Replaces the kind's earlier list rather than adding to it.
inline void ElementHandlerDouble::Store(TElementType type, std::vector<std::string> ids)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ids[type] = std::move(ids);
}

inline void ElementHandlerDouble::SetFiller(std::function<void(int, TElementInfo&)> filler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filler = std::move(filler);
}

inline void ElementHandlerDouble::FailOn(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failing.insert(id);
}

inline void ElementHandlerDouble::RefuseNewElements(std::function<std::string(const TElementInfo&)> rule)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusal = std::move(rule);
}

// Logs the question even when no rule is set, and then answers with an empty text, which means not
// refused. The rule runs while the mutex is held, so it must not call back into the double's
// locking methods, such as Calls or Store.
inline std::string ElementHandlerDouble::RefusalOfNewElement(const TElementInfo& info)
{
    Record({"refusal", info.header.type, "", 0, std::this_thread::get_id(), info.header.layer});
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusal ? m_refusal(info) : std::string();
}

// Returns a copy taken under the lock, so the test can walk through it while other threads go on
// logging.
inline std::vector<ElementCall> ElementHandlerDouble::Calls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

// Keeps the order of the log. It works on the copy from Calls and so takes no lock of its own.
inline std::vector<ElementCall> ElementHandlerDouble::CallsOf(const std::string& operation)
{
    std::vector<ElementCall> calls;
    for (const ElementCall& call : Calls()) {
        if (call.operation == operation)
            calls.push_back(call);
    }
    return calls;
}

// kFeatures is 15 (1 + 2 + 4 + 8); walls get the delete bit on top, matching the one delete method
// overridden here.
inline int ElementHandlerDouble::GetFeatures(TElementType type)
{
    return type == EElementWall ? kFeatures | IElementHandler::FeatureDelete : kFeatures;
}

// Logs one entry per id, so deleting two walls gives two "delete" entries and an empty list gives
// none. The stored ids stay, and a later list still returns them.
inline void ElementHandlerDouble::DeleteWalls(const std::vector<std::string>& ids)
{
    for (const std::string& id : ids)
        Record({"delete", EElementWall, id, 0, std::this_thread::get_id()});
}

inline void ElementHandlerDouble::DoList(TElementType type, std::vector<std::string>& ids)
{
    Record({"list", type, "", 0, std::this_thread::get_id()});
    std::lock_guard<std::mutex> lock(m_mutex);
    // Overwrites whatever the caller's vector held. A kind that was never stored gives an empty
    // list.
    ids = m_ids[type];
}

// Logs, then fails or fills. The log entry comes before the check for failing ids, so a get that
// throws still shows up in Calls.
inline void ElementHandlerDouble::DoGet(int flags, TElementInfo& info)
{
    const std::string id = static_cast<const char*>(info.header.id);
    Record({"get", info.header.type, id, flags, std::this_thread::get_id()});
    std::function<void(int, TElementInfo&)> filler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failing.count(id))
            throw KXException(kFailingCode, "Failed to get element data");
        // The filler is copied under the lock and run after it is released, so it may call the
        // double itself, and a slow filler doesn't hold up other threads.
        filler = m_filler;
    }
    // Set before the filler runs, so a filler can replace the layer; without one, each record that
    // is read has layer 3.
    info.header.layer = 3;
    if (filler)
        filler(flags, info);
}

// Logs the layer the record arrived with and stores nothing: a later get doesn't return what was
// set. A record with an id is taken as a change and gets the same id back.
inline std::string ElementHandlerDouble::DoSet(int flags, TElementInfo& info)
{
    const std::string id = static_cast<const char*>(info.header.id);
    Record({"set", info.header.type, id, flags, std::this_thread::get_id(), info.header.layer});
    if (!id.empty())
        return id;
    // An empty id means a new element. The id made up here is not added to m_ids, so listing the
    // kind doesn't show it unless the test stores it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return "new-" + std::to_string(++m_created);
}

inline void ElementHandlerDouble::Record(ElementCall call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
}


} // namespace korvex::test
