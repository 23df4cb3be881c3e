#pragma once
// The process-wide store of IFC property-set definitions (one for each copy of the
// library): which property sets exist, which properties a set has, and each
// property's definition. They are fetched on demand from the maker's IFC
// property-set list service (IFCDefinitionService.h) and kept, merged, in the
// "IFC" block of a user-data document of the manager's own (IFCUserData.h).
//
// Fetch-once rules: the list of sets is asked for until one answer was taken in,
// then never again; a set's properties are asked for while the set has none; a
// property's definition while it has no "Definition". Requests run on the calling
// thread and end at the service's time-out. An answer counts only when its status
// is 200 and its body, from its first "<?xml" on, parses as IFC XML; any other
// answer fails with "Failed to obtain requested data." and nothing counts as
// fetched. While a request is under way, another one is refused with
// "Asynchronous operation already pending." and nothing is sent. Failures of the
// HTTP client pass on to the caller.
//
// The manager takes no lock: callers use it from one thread. The sets and
// properties it returns are views into its document, valid until Deinitialize.
//
// A host-side subclass registers itself with RegisterManager at start-up, before
// any use, and may keep the definitions in its project through the two
// persistence slots (which the manager itself never calls).
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"
#include "UserData/IFCUserDataProperty.h"
#include "UserData/IFCUserDataPropertySet.h"

class IFCUserData;
class KorvexUserData;
struct IFCDefinitionService;

class DLLExport IFCDefinitionManager : public KXHookedObject {
public:
    // The registered manager; when there is none, a base manager becomes it.
    static IFCDefinitionManager& GetInstance();
    // Destroys the manager, when there is one, with everything it fetched; the next
    // GetInstance starts afresh.
    static void Deinitialize();

    // Virtual, since Deinitialize destroys a registered subclass through it.
    virtual ~IFCDefinitionManager();
    IFCDefinitionManager(const IFCDefinitionManager&) = delete;
    IFCDefinitionManager& operator=(const IFCDefinitionManager&) = delete;

    // Every set of the definitions, after the first successful list request.
    std::vector<IFCUserDataPropertySet> ListPropertySets();
    // The properties of the definitions' set of that name (appended when missing),
    // asked for while it has none.
    std::vector<IFCUserDataProperty> ListPropertySetProperties(const IFCUserDataPropertySet& set);
    // The same for the index-th set of the definitions; IFCUserDataException
    // "Property set index out of bounds" when there is none.
    std::vector<IFCUserDataProperty> ListPropertySetProperties(int setIndex);
    // The definitions' property of the given property's set and name (each
    // appended when missing), its definition asked for while it has none; not the
    // caller's property. IFCUserDataException "Orphaned property. Parent propert
    // set not found" for a property outside any set.
    IFCUserDataProperty GetPropertyDefinition(const IFCUserDataProperty& property);
    // The same for the index-th property of the index-th set of the definitions.
    IFCUserDataProperty GetPropertyDefinition(int setIndex, int propertyIndex);

    // Takes in one answer of the service and clears the pending mark: with status
    // 200, the body from its first "<?xml" on (the whole body when there is none)
    // is merged into the definitions, when it parses. A subclass that overrides it
    // calls it, or the request counts as failed.
    virtual void HTTPResponseCompleted(int status, const std::string& body);

protected:
    // What a request waits for (0: nothing).
    enum PendingRequest : int {
        ENone = 0,
        ESetList = 1,
        EPropertyList = 2,
        EPropertyDefinition = 3,
    };

    // An empty definitions document, nothing pending, status 0, nothing fetched.
    IFCDefinitionManager();

    // Makes the manager the registered one. A manager in place already (also one
    // that GetInstance made) throws IFCDefinitionManagerException
    // "IFCDefinintionManager already initialized. Please Initialize manager in your
    // addon startup method before first use." and stays; the caller then still
    // owns the given object. Otherwise the manager owns it from now on.
    static void RegisterManager(IFCDefinitionManager* manager);

    // Stores the "IFC" block of the given document in the subclass's store; 0 on
    // success. The base manager stores nothing and answers -1.
    virtual int PersistIFCDefinitions(KorvexUserData& data);
    // Fills the given document from the subclass's store; 0 on success. The base
    // manager has no store and answers -1.
    virtual int LoadIFCDefinitions(KorvexUserData& data);

    // The status of the last answer (0 before any).
    int GetLastStatus() const { return m_status; }
    // The definitions document, for a subclass that keeps it in its own store.
    KorvexUserData& GetDefinitions();

private:
    // Makes the view over the document's "IFC" block (created when missing),
    // normalised.
    void Init();
    // One exchange with the service (see the header's rules).
    void Request(PendingRequest kind, const IFCDefinitionService& service, const std::string& address);
    std::vector<IFCUserDataProperty> PropertiesOf(IFCUserDataPropertySet set);
    IFCUserDataProperty DefinitionOf(IFCUserDataPropertySet set, const std::string& propertyName);

    std::atomic<int> m_pending{ENone};
    int m_status = 0;
    std::unique_ptr<KorvexUserData> m_definitions;
    std::unique_ptr<IFCUserData> m_data;
    bool m_setListFetched = false;
    // Whether the last answer was merged into the definitions.
    bool m_answerTaken = false;
};
