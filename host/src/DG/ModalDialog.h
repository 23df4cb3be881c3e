#pragma once
// Dialogs: a titled panel, and the modal dialog that the host shows and answers
// from its script (DialogScript): Invoke applies the scripted answer (typed
// texts, check boxes, the button clicked) and answers true when the dialog then
// asked to close with Accept. A dialog nobody expected is cancelled and recorded
// as a failure. Dialogs run on the main thread only.
#include <optional>

#include "Api/ApiGuid.h"
#include "DG/Panel.h"
#include "GS/HostLibsExport.h"
#include "GS/UniString.h"

namespace DG {

class KXHostLibsExport Dialog : public Panel {
public:
    // The grow, caption and frame codes and the GUID are kept as given.
    explicit Dialog(const Rect& rect, int growType = 0, int captionType = 0, int frameType = 0, const API_Guid& guid = {});

    const GS::UniString& GetTitle() const { return m_title; }
    void SetTitle(const GS::UniString& title) { m_title = title; }
    // The image file shown as the window's icon (empty for none).
    const GS::UniString& GetIconFile() const { return m_iconFile; }
    void SetIconFile(const GS::UniString& file) { m_iconFile = file; }

private:
    GS::UniString m_title;
    GS::UniString m_iconFile;
};

class KXHostLibsExport ModalDialog : public Dialog {
public:
    enum ModalResponse { Accept = 1, Cancel = 2 };

    using Dialog::Dialog;

    bool Invoke();
    // Asks the running dialog to close with the response (the last request counts).
    void PostCloseRequest(ModalResponse response) { m_closeRequest = response; }
    std::optional<ModalResponse> GetCloseRequest() const { return m_closeRequest; }

private:
    std::optional<ModalResponse> m_closeRequest;
};

} // namespace DG
