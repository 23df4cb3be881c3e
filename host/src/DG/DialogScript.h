#pragma once
// The script that answers modal dialogs: a queue of expected dialogs, each with
// the texts to type, the check boxes to set and the button to click (or the key
// to press), and a record
// of every dialog shown (its title and the items it showed) and of every failure:
// a dialog nobody expected or with another title, an item the answer names that
// the dialog lacks, a button click that did not close the dialog. A failing
// dialog is cancelled, and its failure written to standard error and the report
// log within the dialog lines' budget (Platform::ReportDialog). Main thread only,
// like the dialogs themselves.
//
// The record is kept for the tests that read it. A host that nobody reads it from
// (korvex-host, which serves people for hours) turns it off (KeepRecords): it
// would grow with every dialog a page of the web interface has shown.
#include <string>
#include <vector>

#include "DG/DGTypes.h"
#include "GS/HostLibsExport.h"

namespace DG {

class ModalDialog;

struct TypedText {
    ItemKind kind = ItemKind::TextEdit;
    int ordinal = 0; // among the dialog's items of that kind, from 0
    std::string text; // UTF-8
};

struct CheckState {
    int ordinal = 0; // among the dialog's check boxes, from 0
    bool checked = true;
};

// Keys a scripted answer may press in place of clicking a button by its text:
// Enter clicks the dialog's default button (a dialog without one fails the
// script), Esc its cancel button, or closes the window when it has none.
inline constexpr const char* EnterKey = "{Enter}";
inline constexpr const char* EscapeKey = "{Esc}";

struct ScriptedAnswer {
    std::string title; // the dialog's title, UTF-8; empty accepts any title
    std::vector<TypedText> typed;
    std::vector<CheckState> checks;
    // The text of the button to click, EnterKey or EscapeKey; empty closes the window.
    std::string button;
};

struct ShownItem {
    ItemKind kind = ItemKind::Button;
    std::string text;
    bool visible = false;
    Rect rect;
    Color background;
};

struct ShownDialog {
    std::string title;
    std::vector<ShownItem> items; // as they stood when the dialog was shown
    // The texts of the default and cancel buttons; empty for none.
    std::string defaultButton;
    std::string cancelButton;
    bool accepted = false;
};

class KXHostLibsExport DialogScript {
public:
    static void Expect(ScriptedAnswer answer);
    static std::size_t PendingAnswers();
    static std::vector<ShownDialog> Shown();
    static std::vector<std::string> Failures();
    static void RecordFailure(const std::string& failure);
    // Forgets the queue, the dialogs shown and the failures.
    static void Reset();
    // Whether the dialogs shown (these and the file dialogs, FileDialog::Shown)
    // and the failures are recorded from now on; they are unless turned off.
    static void KeepRecords(bool keep);
    static bool KeepsRecords();

    // Answers the dialog from the script (ModalDialog::Invoke).
    static bool Answer(ModalDialog& dialog);
};

} // namespace DG
