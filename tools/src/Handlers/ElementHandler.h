#pragma once
// The tools add-on's element routes: the framework's element handler with the
// host behind every kind but openings (which get no route). It lists and deletes
// elements of a kind by their host type, reads one element's record from the
// host (header, user data, geometry, quantities, IFC data, solid operations, and
// the kind's attributes and placement), writes walls, windows, objects and zones
// back (ElementKindWriters.h), and keeps the story levels for one request. A request runs with the floor plan as the host's current database and
// leaves the database as it found it.
//
// Kinds that cannot be written here answer a set with the empty text: nothing
// changes and nothing fails. Every host failure is a KXException with the host's
// code and a text naming the step.
#include <map>
#include <string>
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
#include "GS/GSTypes.h"

namespace Json {
class Value;
}
struct API_Element;
struct API_ElementMemo;

class ElementHandler : public ElementHandlerBase,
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
    // The host's quantity request of one read (ElementQuantityData.h).
    class TQuantityData;

    // The host's database type of the floor plan.
    static constexpr int FloorPlanDatabase = 1;

    ElementHandler();
    ~ElementHandler() override;

    void HandleRequest(HTTPRequest& request) override;

    // list, get and delete for every kind; modify and create for walls and objects
    // (windows and zones are written too, but their routes do not say so);
    // sync-position for walls, columns, beams, skylights, lamps and objects.
    int GetFeatures(TElementType type) override;
    // What a new element of a kind that is written needs (NewElementRefusal).
    std::string RefusalOfNewElement(const TElementInfo& info) override;
    // The geometry a change would write, the element's own with the posted
    // placement and attributes over it, must lie in the host's range
    // (GeometryRefusal).
    std::string RefusalOfChange(TElementType type, const TStringId& id, const Json::Value& element) override;

    IWallHandler* GetWallHandler() override { return this; }
    ISlabHandler* GetSlabHandler() override { return this; }
    IShellHandler* GetShellHandler() override { return this; }
    IRoofHandler* GetRoofHandler() override { return this; }
    IColumnHandler* GetColumnHandler() override { return this; }
    IBeamHandler* GetBeamHandler() override { return this; }
    IDoorHandler* GetDoorHandler() override { return this; }
    IWindowHandler* GetWindowHandler() override { return this; }
    ISkylightHandler* GetSkylightHandler() override { return this; }
    ILampHandler* GetLampHandler() override { return this; }
    IObjectHandler* GetObjectHandler() override { return this; }
    IOpeningHandler* GetOpeningHandler() override { return nullptr; }
    IZoneHandler* GetZoneHandler() override { return this; }

    // The GUID texts of every element of the kind, in the host's order.
    void ListElements(TElementType type, std::vector<std::string>& ids) override;
    // Deletes them all in one host call, or none. Every id must name an element
    // of the kind that can be read: an id of another kind, or of an element whose
    // read fails, refuses the whole list with APIERR_BADID "Failed to delete
    // desired elements" before the host is asked. So a list that mixes a locked
    // element with an id of another kind answers APIERR_BADID, not the host's
    // APIERR_NOTEDITABLE: the kind check comes first. A list of readable elements
    // of the kind answers what the host's deletion answers (a locked one:
    // APIERR_NOTEDITABLE).
    void DeleteElements(TElementType type, const std::vector<std::string>& ids) override;

    // Story levels of the project, loaded on first use within a request.
    double GetStoryLevel(int story);
    // The story at or below the level (the lowest when all lie above; story 0 at
    // level 0.0 when the project has none); its level goes to `storyLevel`.
    int FindStoryByLevel(double level, double& storyLevel);
    void LoadStoryLevels();

    // The compact element JSON of a favourite ("header", "attributes",
    // "placement") from its record and memo.
    void WriteFavoriteElement(const API_Element& element, const API_ElementMemo& memo, Json::Value& out);

    void GetWallInfo(int flags, TWallInfo* info) override;
    void GetSlabInfo(int flags, TSlabInfo* info) override;
    void GetBeamInfo(int flags, TBeamInfo* info) override;
    void GetColumnInfo(int flags, TColumnInfo* info) override;
    void GetRoofInfo(int flags, TRoofInfo* info) override;
    void GetShellInfo(int flags, TShellInfo* info) override;
    void GetWindowInfo(int flags, TWindowInfo* info) override;
    void GetDoorInfo(int flags, TDoorInfo* info) override;
    void GetSkylightInfo(int flags, TSkylightInfo* info) override;
    void GetLampInfo(int flags, TLampInfo* info) override;
    void GetObjectInfo(int flags, TObjectInfo* info) override;
    void GetOpeningInfo(int flags, TOpeningInfo* info) override;
    void GetZoneInfo(int flags, TZoneInfo* info) override;

    std::string SetWallInfo(int flags, TWallInfo* info) override;
    std::string SetSlabInfo(int flags, TSlabInfo* info) override;
    std::string SetBeamInfo(int flags, TBeamInfo* info) override;
    std::string SetColumnInfo(int flags, TColumnInfo* info) override;
    std::string SetRoofInfo(int flags, TRoofInfo* info) override;
    std::string SetShellInfo(int flags, TShellInfo* info) override;
    std::string SetWindowInfo(int flags, TWindowInfo* info) override;
    std::string SetDoorInfo(int flags, TDoorInfo* info) override;
    std::string SetSkylightInfo(int flags, TSkylightInfo* info) override;
    std::string SetLampInfo(int flags, TLampInfo* info) override;
    std::string SetObjectInfo(int flags, TObjectInfo* info) override;
    std::string SetOpeningInfo(int flags, TOpeningInfo* info) override;
    std::string SetZoneInfo(int flags, TZoneInfo* info) override;

    // The wall's delete does nothing; the others throw "Operation is not
    // supported". The handler lists and deletes every kind itself.
    void DeleteWalls(const std::vector<std::string>& ids) override;

private:
    // Story index -> level; valid for one request.
    std::map<int, double> m_storyLevels;
};
