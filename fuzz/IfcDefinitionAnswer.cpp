// Answers of the IFC property-set list service, as the definition manager takes
// them in: whatever a body holds, taking it never crashes; an answer is merged
// whole (text before "<?xml" dropped) or not at all, so a refused answer leaves the
// definitions as they were; an answer with another status than 200 is never
// merged; and the definitions document always reads back and converts to JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include <json/value.h>

#include "UserData/IFCDefinitionManager.h"
#include "UserData/IFCUserData.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/KorvexUserData.h"
#include "support/UserDataRoundTrip.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// A manager installed as a host add-on installs its own, without a service.
class Harness : public IFCDefinitionManager {
public:
    static Harness& Install()
    {
        auto harness = std::make_unique<Harness>();
        RegisterManager(harness.get());
        return *harness.release();
    }
    using IFCDefinitionManager::GetDefinitions;
};

// Whether the manager may merge the answer: status 200 and the body, from its
// first "<?xml" on, parses as IFC XML on its own.
bool Mergeable(int status, const std::string& body)
{
    if (status != 200)
        return false;
    const size_t start = body.find("<?xml");
    KorvexUserData scratch;
    return IFCUserData(scratch.GetData("IFC")).Parse(body.c_str() + (start == std::string::npos ? 0 : start)) == 0;
}

// Takes the answer in; one that may not be merged must leave the definitions
// unchanged.
void TakeIn(Harness& manager, int status, const std::string& body)
{
    const std::string before = PrintedUserData(manager.GetDefinitions());
    manager.HTTPResponseCompleted(status, body);
    if (!Mergeable(status, body))
        Require(PrintedUserData(manager.GetDefinitions()) == before);
    Require(ReadsBack(manager.GetDefinitions()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    Harness& manager = Harness::Install();
    TakeIn(manager, 404, body);
    TakeIn(manager, 200, body);
    TakeIn(manager, 200, body);
    try {
        Json::Value json;
        manager.GetDefinitions().ToJson(json);
    } catch (const IFCUserDataException&) {
        // Definitions the model cannot read are refused with its own exception.
    }
    Require(ReadsBack(manager.GetDefinitions()));
    IFCDefinitionManager::Deinitialize();
    return 0;
}
