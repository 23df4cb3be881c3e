#pragma once
// Dialogs: a titled panel with its default and cancel buttons (the ones Enter and
// Esc click), and the modal dialog that the host shows and answers from its
// script (DialogScript): Invoke applies the scripted answer (typed texts, check
// boxes, the button clicked or the key pressed) and answers true when the dialog
// then asked to close with Accept. A dialog nobody expected is cancelled and recorded
// as a failure. Dialogs run on the main thread only.
#include <optional>

#include "Api/ApiGuid.h"
#include "DG/Panel.h"
#include "GS/HostLibsExport.h"
#include "GS/UniString.h"

namespace DG {

class Button;

class KXHostLibsExport Dialog : public Panel {
public:
    // The grow, caption and frame codes and the GUID are kept as given.
    explicit Dialog(const Rect& rect, int growType = 0, int captionType = 0, int frameType = 0, const API_Guid& guid = {});

    const GS::UniString& GetTitle() const { return m_title; }
    void SetTitle(const GS::UniString& title) { m_title = title; }
    // The image file shown as the window's icon (empty for none).
    const GS::UniString& GetIconFile() const { return m_iconFile; }
    void SetIconFile(const GS::UniString& file) { m_iconFile = file; }
    // The buttons that Enter and Esc click (null for none); buttons of this dialog.
    Button* GetDefaultButton() const { return m_defaultButton; }
    void SetDefaultButton(Button* button) { m_defaultButton = button; }
    Button* GetCancelButton() const { return m_cancelButton; }
    void SetCancelButton(Button* button) { m_cancelButton = button; }

private:
    GS::UniString m_title;
    GS::UniString m_iconFile;
    Button* m_defaultButton = nullptr;
    Button* m_cancelButton = nullptr;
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
