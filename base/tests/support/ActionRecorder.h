#pragma once
// Records the synchronisation actions KorvexBase.apx starts (through its exported
// recorder hook): the action, the element and the flags. Each action answers the
// code set for it; one action can be made to throw.
#include <map>
#include <string>
#include <vector>

#include "Api/ApiGuid.h"
#include "Runtime/AddonHost.h"

namespace korvex::test {

struct RecordedAction {
    std::string action;
    API_Guid element;
    Int32 flags = 0;
    bool operator==(const RecordedAction& other) const = default;
};

class ActionRecorder {
public:
    // Installs the recorder into the loaded add-on, forgetting what an earlier one
    // recorded. It stays installed: the add-on may be unloaded before it goes.
    explicit ActionRecorder(HostRuntime::LoadedAddon& addon);
    ActionRecorder(const ActionRecorder&) = delete;
    ActionRecorder& operator=(const ActionRecorder&) = delete;

    std::vector<RecordedAction>& Actions();
    // The names of the actions recorded, in order.
    std::vector<std::string> Names() const;
    void Answer(const std::string& action, GSErrCode code);
    void ThrowOn(const std::string& action);

private:
    using Setter = void (*)(GSErrCode (*)(const char*, const API_Guid*, Int32));
    Setter m_set = nullptr;
};

} // namespace korvex::test
