/*
 * Turns each call on a progress window into a step that carries the calling thread, applies it to
 * that window's record and keeps it in the record's history. Create gives the window and the
 * recorder's list the same shared record, so the record can still be read after the window is
 * gone. One mutex guards the list, the contents of the records and both switches, and windows
 * change their record only through Apply.
 */
#include "Platform/ProgressWindowRecorder.h"

namespace Platform {

// One recorded window; it keeps its recorder alive.
class ProgressWindowRecorder::Window : public ProgressWindow {
public:
    Window(std::shared_ptr<ProgressWindowRecorder> recorder, std::shared_ptr<ProgressWindowRecord> record)
        : m_recorder(std::move(recorder)), m_record(std::move(record))
    {
    }

    int SetLabel(const std::wstring& text) override { return Step({ProgressWindowStep::Label, text}); }
    int Show() override { return Step({ProgressWindowStep::Show}); }
    int SetPosition(int tenths) override { return Step({ProgressWindowStep::Position, {}, tenths}); }
    int EnableOwner(bool enabled) override
    {
        return Step({enabled ? ProgressWindowStep::EnableOwner : ProgressWindowStep::DisableOwner});
    }
    int Close() override { return Step({ProgressWindowStep::Close}); }

private:
    int Step(ProgressWindowStep step)
    {
        step.thread = std::this_thread::get_id();
        return m_recorder->Apply(*m_record, std::move(step));
    }

    std::shared_ptr<ProgressWindowRecorder> m_recorder;
    std::shared_ptr<ProgressWindowRecord> m_record;
};

std::unique_ptr<ProgressWindow> ProgressWindowRecorder::Create(const ProgressWindowRequest& request)
{
    auto record = std::make_shared<ProgressWindowRecord>();
    record->request = request;
    record->createdOn = std::this_thread::get_id();
    record->label = request.label;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked before the record is listed, so a refused window leaves nothing behind in Windows().
    if (m_refuse)
        return nullptr;
    m_windows.push_back(record);
    // shared_from_this needs the recorder to be owned by a shared_ptr already; on a recorder
    // without one it throws std::bad_weak_ptr.
    return std::make_unique<Window>(shared_from_this(), std::move(record));
}

int ProgressWindowRecorder::Apply(ProgressWindowRecord& record, ProgressWindowStep step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (step.kind) {
    case ProgressWindowStep::Label:
        record.label = step.label;
        break;
    case ProgressWindowStep::Show:
        record.visible = true;
        break;
    case ProgressWindowStep::Position:
        record.position = step.position;
        break;
    case ProgressWindowStep::EnableOwner:
    case ProgressWindowStep::DisableOwner:
        record.ownerEnabled = step.kind == ProgressWindowStep::EnableOwner;
        break;
    case ProgressWindowStep::Close:
        record.visible = false;
        record.closed = true;
        break;
    }
    // Moved only now, because the switch above still reads the step. The failure status does not
    // undo anything: after FailChanges(5), SetPosition(250) leaves position 250, adds the step and
    // returns 5.
    record.steps.push_back(std::move(step));
    return m_failStatus;
}

void ProgressWindowRecorder::FailChanges(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failStatus = status;
}

void ProgressWindowRecorder::RefuseWindows(bool refuse)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuse = refuse;
}

std::vector<ProgressWindowRecord> ProgressWindowRecorder::Windows() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<ProgressWindowRecord> windows;
    // Copies the records and not the pointers, so the caller's list stays as it is while windows
    // take further steps.
    for (const auto& record : m_windows)
        windows.push_back(*record);
    return windows;
}

void ProgressWindowRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A window still open holds its own pointer to its record: its later steps are applied there
    // but no longer appear in Windows().
    m_windows.clear();
}

} // namespace Platform
