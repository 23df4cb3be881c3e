/*
 * Plays the user's part for modal dialogs from a queue filled in advance. Answer takes a snapshot
 * of the dialog, removes the front answer from the queue and applies it: title check, typed texts,
 * check boxes, then the button click. The helpers report a problem as a text, where empty means
 * success, and Answer turns such a text into a recorded failure. Queue, records and the recording
 * switch live in one Script object, whose mutex is held just for short accesses and not while a
 * dialog is being operated.
 */
#include "DG/DialogScript.h"

#include <deque>
#include <mutex>

#include "DG/Button.h"
#include "DG/Item.h"
#include "DG/ModalDialog.h"
#include "DG/TextItems.h"
#include "Platform/UserInterface.h"

namespace DG {

namespace {

struct Script {
    std::mutex mutex;
    std::deque<ScriptedAnswer> answers;
    std::vector<ShownDialog> shown;
    std::vector<std::string> failures;
    bool keepRecords = true;
};

Script& ScriptState()
{
    // Allocated once and not deleted, so it stays usable for code that runs during static
    // destruction.
    static auto* script = new Script();
    return *script;
}

std::string TextOf(const Button* button)
{
    return button == nullptr ? std::string() : button->GetText().ToUtf8();
}

ShownDialog Snapshot(const ModalDialog& dialog)
{
    ShownDialog shown;
    shown.title = dialog.GetTitle().ToUtf8();
    shown.defaultButton = TextOf(dialog.GetDefaultButton());
    shown.cancelButton = TextOf(dialog.GetCancelButton());
    for (const Item* item : dialog.Items())
        shown.items.push_back({item->GetKind(), item->GetText().ToUtf8(), item->IsVisible(), item->GetRect(),
            item->GetBackgroundColor()});
    return shown;
}

bool Clickable(const Item* item)
{
    return item != nullptr && item->IsVisible() && item->IsEnabled();
}

// The visible, enabled button whose text is `text`; null when there is none.
Button* FindButton(const ModalDialog& dialog, const std::string& text)
{
    for (Item* item : dialog.Items())
        if (item->GetKind() == ItemKind::Button && Clickable(item) && item->GetText().ToUtf8() == text)
            return static_cast<Button*>(item);
    return nullptr;
}

// The button the answer clicks, by its text or by a key; null when there is none.
Button* ButtonOf(const ModalDialog& dialog, const std::string& button)
{
    // A default or cancel button gets the same test as one found by text: hidden or disabled, it
    // counts as missing.
    Button* found = button == EnterKey ? dialog.GetDefaultButton()
        : button == EscapeKey          ? dialog.GetCancelButton()
                                       : FindButton(dialog, button);
    return Clickable(found) ? found : nullptr;
}

// Types the texts and sets the check boxes; answers the first failure, empty when all applied.
std::string ApplyInputs(ModalDialog& dialog, const ScriptedAnswer& answer)
{
    // Inputs are applied in order and stop at the first missing item; those applied before it
    // remain in the dialog.
    for (const TypedText& typed : answer.typed) {
        Item* item = dialog.FindItem(typed.kind, typed.ordinal);
        if (item == nullptr)
            return "has no item to type \"" + typed.text + "\" into";
        item->SetText(GS::UniString::FromUtf8(typed.text));
    }
    for (const CheckState& check : answer.checks) {
        Item* item = dialog.FindItem(ItemKind::CheckBox, check.ordinal);
        if (item == nullptr)
            return "has no check box " + std::to_string(check.ordinal);
        static_cast<CheckBox*>(item)->SetState(check.checked);
    }
    return {};
}

// Applies the answer; empty when the dialog closed as the answer says, else the failure.
std::string Apply(ModalDialog& dialog, const ScriptedAnswer& answer)
{
    if (!answer.title.empty() && answer.title != dialog.GetTitle().ToUtf8())
        return "was shown where a dialog titled \"" + answer.title + "\" was expected";
    std::string failure = ApplyInputs(dialog, answer);
    // An answer without a button ends here with success and no close request, so Answer reports
    // the dialog as not accepted.
    if (!failure.empty() || answer.button.empty())
        return failure;
    Button* button = ButtonOf(dialog, answer.button);
    // Esc closes a dialog without a cancel button as its close box does.
    if (button == nullptr && answer.button == EscapeKey)
        return {};
    if (button == nullptr)
        return answer.button == EnterKey ? "has no default button for Enter" : "has no button \"" + answer.button + "\"";
    // Click calls the observers before it returns, so a button that closes the dialog must have
    // posted its close request by the next line.
    button->Click();
    if (!dialog.GetCloseRequest())
        return "stayed open after \"" + answer.button + "\" was clicked";
    return {};
}

} // namespace

void DialogScript::Expect(ScriptedAnswer answer)
{
    Script& script = ScriptState();
    std::lock_guard<std::mutex> lock(script.mutex);
    script.answers.push_back(std::move(answer));
}

std::size_t DialogScript::PendingAnswers()
{
    Script& script = ScriptState();
    std::lock_guard<std::mutex> lock(script.mutex);
    return script.answers.size();
}

std::vector<ShownDialog> DialogScript::Shown()
{
    Script& script = ScriptState();
    std::lock_guard<std::mutex> lock(script.mutex);
    return script.shown;
}

std::vector<std::string> DialogScript::Failures()
{
    Script& script = ScriptState();
    std::lock_guard<std::mutex> lock(script.mutex);
    return script.failures;
}

void DialogScript::RecordFailure(const std::string& failure)
{
    // Reported before the recording switch is looked at, so a failure is still reported when no
    // records are kept.
    Platform::ReportDialog("DG::DialogScript", "Dialog script failure: " + failure);
    Script& script = ScriptState();
    std::lock_guard<std::mutex> lock(script.mutex);
    if (script.keepRecords)
        script.failures.push_back(failure);
}

void DialogScript::Reset()
{
    Script& script = ScriptState();
    std::lock_guard<std::mutex> lock(script.mutex);
    // Empties the queue and the records but leaves the recording switch as it was.
    script.answers.clear();
    script.shown.clear();
    script.failures.clear();
}

void DialogScript::KeepRecords(bool keep)
{
    Script& script = ScriptState();
    std::lock_guard<std::mutex> lock(script.mutex);
    script.keepRecords = keep;
}

bool DialogScript::KeepsRecords()
{
    Script& script = ScriptState();
    std::lock_guard<std::mutex> lock(script.mutex);
    return script.keepRecords;
}

bool DialogScript::Answer(ModalDialog& dialog)
{
    // Taken before any input is applied, so the record shows the items as the dialog presented
    // them.
    ShownDialog shown = Snapshot(dialog);
    std::optional<ScriptedAnswer> answer;
    {
        // The lock ends with this block. Applying the answer runs click handlers, which may use
        // the script again, and RecordFailure takes the same non-recursive mutex; holding it
        // further would deadlock.
        Script& script = ScriptState();
        std::lock_guard<std::mutex> lock(script.mutex);
        if (!script.answers.empty()) {
            answer = std::move(script.answers.front());
            script.answers.pop_front();
        }
    }
    std::string failure = answer ? Apply(dialog, *answer) : std::string("was not expected");
    // A failure overrides the close request: even a dialog that asked to be accepted counts as
    // cancelled.
    shown.accepted = failure.empty() && dialog.GetCloseRequest() == ModalDialog::Accept;
    // The failure texts are written to complete this sentence, for example: Modal dialog "Save"
    // has no button "OK"; it was cancelled.
    if (!failure.empty())
        RecordFailure("Modal dialog \"" + shown.title + "\" " + failure + "; it was cancelled");
    const bool accepted = shown.accepted;
    Script& script = ScriptState();
    std::lock_guard<std::mutex> lock(script.mutex);
    // Added after the answer was applied, so a dialog opened and answered by a click handler is
    // recorded before the one that opened it.
    if (script.keepRecords)
        script.shown.push_back(std::move(shown));
    return accepted;
}

} // namespace DG
