#pragma once
// The add-on object of a plain-function host: where a C++ add-on overrides the
// add-on core's operations, this one forwards them to the host functions given
// to AddonBase_Create and falls back to the core's own behaviour for each one
// the host left out (or declined). Its request handlers forward to the tables
// the host registers before start-up.
//
// Deleting it first ends every answer the process still waits for (code -3),
// then stops the add-on's services and its server.
#include "Addon/AddonBase.h"
#include "Diagnostics/KXHookedObject.h"
#include "Flat/HandlerTables.h"

class AddonCS final : public AddonBase, public KXHookedObject {
public:
    AddonCS(bool marshalRequests, bool marshalProcessing, int itemsCheckInterval, const KXVersion& version,
        const Flat::HostFunctions& functions);
    ~AddonCS() override;

    // The tables; registered before start-up, read when the handlers are made
    // (the status table at each call).
    Flat::StatusTable statusTable;
    Flat::AttributeTable attributeTable;
    Flat::ElementTable elementTable;
    Flat::CustomDataTable customDataTable;

    KXAddon* Handle() { return reinterpret_cast<KXAddon*>(this); }
    static AddonCS* FromHandle(KXAddon* addon) { return reinterpret_cast<AddonCS*>(addon); }

    using AddonBase::PostUserMessage;

    bool ShowApproval(const std::wstring& text, const std::wstring& title) override;
    void ShowAlert(const std::wstring& text, const std::wstring& title) override;
    void ShowWarning(const std::wstring& text) override;
    using AddonBase::ShowAlert;
    using AddonBase::ShowApproval;
    void ExecuteUndoableOperation(UndoableOperation* operation) override;
    bool GetCredentialsForRealm(const std::wstring& resource, bool proxyLogin, const std::wstring& realm,
        TLastError lastError, std::wstring& userName, std::wstring& password) override;

protected:
    bool OnBeforeCefBridgeStart() override;
    void AddonFinished() override;
    void OnProcessCompleted() override;
    bool DoProcessFilesOfDirectory(const std::wstring& directory, std::wstring& result,
        MKXProgressListener* listener) override;
    bool DoVelmoraExportRRFFile() override;
    void InitAdditionalHandlers(std::vector<std::unique_ptr<MHTTPRequestHandler>>& handlers) override;
    ElementHandlerBase* InitElementHandler() override;
    AttributeHandlerBase* InitAttributeHandler() override;
    StatusHandlerBase* InitStatusHandler() override;
    CustomDataHandler* InitCustomDataHandler(const std::string& addonId) override;
    int HandleCustomUserMessage(UserMessage kind, int value, void* data) override;
    CProgressWindowBase* CreateProgressWindow(void* mainWindow) override;

private:
    Flat::HostFunctions m_functions;
};
