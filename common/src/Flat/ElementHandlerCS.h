#pragma once
// The element routes of a plain-function host's add-on: the per-kind interfaces
// forward to the groups the host's fillers fill (a filler runs each time the
// core asks for its kind's interface; a kind without filler is not served), and
// the list and delete entries of the table serve every kind when set.
//
// A null group entry acts as the interface's own default ("Operation is not
// supported"); a null features entry, or a group never filled, answers 0.
//
// The request hook lets the host answer a request itself (true: the library
// waits for its completion), or decline (false: the library handles it).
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
#include "Diagnostics/KXHookedObject.h"
#include "Flat/HandlerTables.h"

// The four operations of one kind's interface, forwarded to its group.
#define KX_FLAT_ELEMENT_KIND(Kind, Plural, Group)                                                                   \
    I##Kind##Handler* Get##Kind##Handler() override { return Fill(Group) ? this : nullptr; }                       \
    void List##Plural(std::vector<std::string>& ids) override { GroupList(Group, ids); }                           \
    void Delete##Plural(const std::vector<std::string>& ids) override { GroupDelete(Group, ids); }                 \
    void Get##Kind##Info(int flags, T##Kind##Info* info) override { GroupGet(Group, flags, info); }                \
    std::string Set##Kind##Info(int flags, T##Kind##Info* info) override { return GroupSet(Group, flags, info); }

class ElementHandlerCS final : public ElementHandlerBase,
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
                               public IZoneHandler,
                               public KXHookedObject {
public:
    explicit ElementHandlerCS(const Flat::ElementTable& table);

    KXElementHandler* Handle() { return reinterpret_cast<KXElementHandler*>(this); }
    static ElementHandlerCS* FromHandle(KXElementHandler* handler) { return reinterpret_cast<ElementHandlerCS*>(handler); }

    void HandleRequest(HTTPRequest& request) override;
    // The library's own handling of the request.
    void HandleRequestDefault(HTTPRequest& request);
    int GetFeatures(TElementType type) override;
    void ListElements(TElementType type, std::vector<std::string>& ids) override;
    void DeleteElements(TElementType type, const std::vector<std::string>& ids) override;

    KX_FLAT_ELEMENT_KIND(Wall, Walls, Flat::WallGroup)
    KX_FLAT_ELEMENT_KIND(Slab, Slabs, Flat::SlabGroup)
    KX_FLAT_ELEMENT_KIND(Roof, Roofs, Flat::RoofGroup)
    KX_FLAT_ELEMENT_KIND(Shell, Shells, Flat::ShellGroup)
    KX_FLAT_ELEMENT_KIND(Door, Doors, Flat::DoorGroup)
    KX_FLAT_ELEMENT_KIND(Window, Windows, Flat::WindowGroup)
    KX_FLAT_ELEMENT_KIND(Skylight, Skylights, Flat::SkylightGroup)
    KX_FLAT_ELEMENT_KIND(Lamp, Lamps, Flat::LampGroup)
    KX_FLAT_ELEMENT_KIND(Beam, Beams, Flat::BeamGroup)
    KX_FLAT_ELEMENT_KIND(Column, Columns, Flat::ColumnGroup)
    KX_FLAT_ELEMENT_KIND(Object, Objects, Flat::ObjectGroup)
    KX_FLAT_ELEMENT_KIND(Opening, Openings, Flat::OpeningGroup)
    KX_FLAT_ELEMENT_KIND(Zone, Zones, Flat::ZoneGroup)

private:
    // Runs the kind's filler; false when the kind has none.
    bool Fill(Flat::ElementGroup group);
    void GroupList(Flat::ElementGroup group, std::vector<std::string>& ids);
    void GroupDelete(Flat::ElementGroup group, const std::vector<std::string>& ids);
    void GroupGet(Flat::ElementGroup group, int flags, void* record);
    std::string GroupSet(Flat::ElementGroup group, int flags, void* record);

    Flat::ElementTable m_table;
    KXElementGroup m_groups[Flat::GroupCount] = {};
};

#undef KX_FLAT_ELEMENT_KIND
