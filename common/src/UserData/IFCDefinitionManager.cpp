/*
 * Answers questions about IFC property sets from one document held in memory and fills its gaps
 * over HTTP. A lookup finds its element through m_data and calls Request only if the wanted part
 * is missing; Request passes the answer to HTTPResponseCompleted, which merges it into the same
 * document. Views taken before a request therefore show the fetched data after it. Init must run
 * before any lookup, since m_data is null until then; GetInstance and RegisterManager see to that
 * under g_instanceLock.
 */
#include "UserData/IFCDefinitionManager.h"

#include <mutex>

#include "Config/KXLogger.h"
#include "Formats/KXXMLUtils.h"
#include "Network/HTTPConnector.h"
#include "Network/URI.h"
#include "UserData/IFCDefinitionManagerException.h"
#include "UserData/IFCDefinitionService.h"
#include "UserData/IFCUserData.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/KorvexUserData.h"

namespace {

constexpr char DefinitionsBlock[] = "IFC";
constexpr char XmlStart[] = "<?xml";
constexpr int StatusOk = 200;
constexpr int NoStore = -1;
constexpr char AlreadyInitialized[] = "IFCDefinintionManager already initialized. Please Initialize manager in "
                                      "your addon startup method before first use.";
constexpr char AlreadyPending[] = "Asynchronous operation already pending.";
constexpr char RequestFailed[] = "Failed to obtain requested data.";

// Constant-initialised and trivially destroyed, so that the cleaner may use them
// at unload whatever the order in which static objects go.
std::mutex g_instanceLock;
IFCDefinitionManager* g_instance = nullptr;

// Clears the pending mark however the request ends.
class PendingMark {
public:
    explicit PendingMark(std::atomic<int>& mark) : m_mark(mark) {}
    ~PendingMark() { m_mark = 0; }
    PendingMark(const PendingMark&) = delete;
    PendingMark& operator=(const PendingMark&) = delete;

private:
    std::atomic<int>& m_mark;
};

std::wstring Wide(const std::string& utf8)
{
    return KXXMLUtils::Utf8ToWchar(utf8.c_str());
}

} // namespace

IFCDefinitionManager::IFCDefinitionManager() : m_definitions(std::make_unique<KorvexUserData>())
{
}

IFCDefinitionManager::~IFCDefinitionManager() = default;

IFCDefinitionManager& IFCDefinitionManager::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (g_instance == nullptr) {
        // Held by the unique_ptr until Init has returned: if Init throws, the object is freed,
        // g_instance stays null and the next call tries again.
        std::unique_ptr<IFCDefinitionManager> manager(new IFCDefinitionManager());
        manager->Init();
        g_instance = manager.release();
    }
    return *g_instance;
}

void IFCDefinitionManager::RegisterManager(IFCDefinitionManager* manager)
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    // Checked before Init, so a refused manager is left untouched; g_instance is set after Init,
    // so a throw there leaves ownership with the caller.
    if (g_instance != nullptr)
        throw IFCDefinitionManagerException(AlreadyInitialized);
    manager->Init();
    g_instance = manager;
}

void IFCDefinitionManager::Deinitialize()
{
    IFCDefinitionManager* manager = nullptr;
    {
        // Under the lock just the pointer is taken. The delete runs outside it, because the mutex
        // is not recursive and a subclass's destructor that calls GetInstance would otherwise
        // block.
        std::lock_guard<std::mutex> guard(g_instanceLock);
        manager = g_instance;
        g_instance = nullptr;
    }
    delete manager;
}

void IFCDefinitionManager::Init()
{
    // m_data does not own the block it wraps, so m_definitions has to outlive it; the order of the
    // two members in the class ensures this at destruction.
    m_data = std::make_unique<IFCUserData>(m_definitions->GetData(DefinitionsBlock));
}

KorvexUserData& IFCDefinitionManager::GetDefinitions()
{
    return *m_definitions;
}

int IFCDefinitionManager::PersistIFCDefinitions(KorvexUserData&)
{
    return NoStore;
}

int IFCDefinitionManager::LoadIFCDefinitions(KorvexUserData&)
{
    return NoStore;
}

void IFCDefinitionManager::Request(PendingRequest kind, const IFCDefinitionService& service, const std::string& address)
{
    int none = ENone;
    if (!m_pending.compare_exchange_strong(none, kind))
        throw IFCDefinitionManagerException(AlreadyPending);
    // Created after the exchange succeeded: a refused request throws earlier and so cannot clear
    // the mark of the one under way.
    const PendingMark mark(m_pending);
    HTTPConnector connector(URI(address), nullptr);
    // The time-out bounds each wait and the request as a whole: a service that
    // sends its answer a byte at a time cannot hold the caller longer.
    connector.SetRequestTimeoutMs(service.timeoutMs);
    connector.SetTransferTimeoutMs(service.timeoutMs);
    const int status = connector.GetResponseCode();
    const std::string& body = connector.GetReceivedBody();
    m_status = status;
    // Reset here as well as in the base handler, so that an override which skips the base cannot
    // pass with the true left by an earlier answer.
    m_answerTaken = false;
    HTTPResponseCompleted(status, body);
    if (!m_answerTaken) {
        KX_LOG(true, "IFC definitions not taken from {0} (status {1})", address, status);
        throw IFCDefinitionManagerException(RequestFailed);
    }
}

void IFCDefinitionManager::HTTPResponseCompleted(int status, const std::string& body)
{
    m_status = status;
    m_pending = ENone;
    m_answerTaken = false;
    if (status != StatusOk)
        return;
    // Skips whatever precedes the declaration: with two line breaks in front, start is 2 and
    // parsing begins at the "<".
    const size_t start = body.find(XmlStart);
    m_answerTaken = m_data->Parse(body.c_str() + (start == std::string::npos ? 0 : start)) == 0;
}

std::vector<IFCUserDataPropertySet> IFCDefinitionManager::ListPropertySets()
{
    // A flag decides, not the number of sets: GetPropertySet by name appends sets, so some may
    // exist before the list was fetched. Request throws on failure, which leaves the flag false.
    if (!m_setListFetched) {
        const IFCDefinitionService service = IFCDefinitionService::Read();
        Request(ESetList, service, service.SetListAddress());
        m_setListFetched = true;
    }
    return m_data->ListPropertySets();
}

std::vector<IFCUserDataProperty> IFCDefinitionManager::ListPropertySetProperties(const IFCUserDataPropertySet& set)
{
    // Looked up by name in the manager's own document, since the caller's set may belong to
    // another one.
    return PropertiesOf(m_data->GetPropertySet(Wide(set.NameText())));
}

std::vector<IFCUserDataProperty> IFCDefinitionManager::ListPropertySetProperties(int setIndex)
{
    return PropertiesOf(m_data->GetPropertySet(setIndex));
}

std::vector<IFCUserDataProperty> IFCDefinitionManager::PropertiesOf(IFCUserDataPropertySet set)
{
    if (!set.HasProperties()) {
        const IFCDefinitionService service = IFCDefinitionService::Read();
        Request(EPropertyList, service, service.PropertyListAddress(Wide(set.NameText())));
    }
    return set.ListProperties();
}

IFCUserDataProperty IFCDefinitionManager::GetPropertyDefinition(const IFCUserDataProperty& property)
{
    const IFCUserDataPropertySet callersSet = property.GetPropertySet();
    return DefinitionOf(m_data->GetPropertySet(Wide(callersSet.NameText())), property.NameText());
}

IFCUserDataProperty IFCDefinitionManager::GetPropertyDefinition(int setIndex, int propertyIndex)
{
    IFCUserDataPropertySet set = m_data->GetPropertySet(setIndex);
    return DefinitionOf(set, set.GetProperty(propertyIndex).NameText());
}

IFCUserDataProperty IFCDefinitionManager::DefinitionOf(IFCUserDataPropertySet set, const std::string& propertyName)
{
    // The result is a view: when the answer names the same set and property, the merge fills the
    // element behind it, so no second lookup is made.
    IFCUserDataProperty definition = set.PropertyNamed(propertyName);
    if (!definition.HasDefinition()) {
        const IFCDefinitionService service = IFCDefinitionService::Read();
        Request(EPropertyDefinition, service, service.DefinitionAddress(Wide(set.NameText()), Wide(propertyName)));
    }
    return definition;
}
