/*
 * Answers file dialogs without showing them. Invoke takes the next queued choice, or else derives
 * a path in the standing folder if one is set; with neither it records a script failure and
 * returns false, as for a cancelled dialog. Choices, records, the standing folder and the
 * extensions registered by file type managers share one mutex-guarded state. Filters must be added
 * before Invoke, because the standing choice may take its extension from them.
 */
#include "DG/FileDialog.h"

#include <deque>
#include <map>
#include <mutex>

#include "DG/DialogScript.h"

namespace DG {

namespace {

struct FileDialogState {
    std::mutex mutex;
    // Per manager name: its extensions by index.
    std::map<std::string, std::vector<std::string>> managers;
    // A path, or no value for a cancelled dialog, with the filter index to select; a negative
    // index keeps the dialog's current filter.
    std::deque<std::pair<std::optional<std::string>, int>> choices;
    std::vector<ShownFileDialog> shown;
    std::string standingFolder;
};

FileDialogState& FileDialogs()
{
    static FileDialogState state;
    return state;
}

// Whether the file name has something besides dots before its extension: "",
// "..", ".thmq" (proposed for a project without a name) have not, and would be
// no file or a hidden one.
bool NameHasStem(const std::string& name)
{
    // For ".thmq" the first non-dot is at 1 and the last dot at 0, so there is no stem; for
    // "plan.thmq" they are at 0 and 4, so there is.
    const std::size_t first = name.find_first_not_of('.');
    const std::size_t extension = name.rfind('.');
    return first != std::string::npos && (extension == std::string::npos || first < extension);
}

} // namespace

FileTypeManager::FileTypeManager(const std::string& name) : m_name(name) {}

int FileTypeManager::AddType(const std::string&, const std::string& extension)
{
    // Types are stored under the manager's name, so managers of the same name share them. Adding a
    // known extension again returns its existing index.
    std::lock_guard lock(FileDialogs().mutex);
    std::vector<std::string>& types = FileDialogs().managers[m_name];
    for (std::size_t index = 0; index < types.size(); ++index)
        if (types[index] == extension)
            return static_cast<int>(index);
    types.push_back(extension);
    return static_cast<int>(types.size() - 1);
}

std::string FileTypeManager::ExtensionOf(int type) const
{
    std::lock_guard lock(FileDialogs().mutex);
    const std::vector<std::string>& types = FileDialogs().managers[m_name];
    return type >= 0 && type < static_cast<int>(types.size()) ? types[type] : std::string();
}

void FileDialog::AddFilter(const FileTypeManager& manager, int fileType)
{
    m_extensions.push_back(manager.ExtensionOf(fileType));
}

void FileDialog::AddFilter(const FTM::FileTypeManager& manager, FTM::TypeID fileType)
{
    const FTM::FileType* type = manager.GetType(fileType);
    // An unknown type still adds an empty entry, which keeps filter indices equal to the order of
    // the AddFilter calls.
    m_extensions.push_back(type != nullptr ? type->extension : std::string());
}

bool FileDialog::Invoke()
{
    std::optional<std::string> choice;
    bool expected = false;
    // Read before locking, so the script's mutex is not taken while this one is held.
    const bool recorded = DialogScript::KeepsRecords();
    {
        std::lock_guard lock(FileDialogs().mutex);
        // Recorded before a choice can change m_filter, so the record holds the filter the caller
        // had set.
        if (recorded)
            FileDialogs().shown.push_back({m_type, m_extensions, m_fileName, m_filter});
        if (!FileDialogs().choices.empty()) {
            choice = FileDialogs().choices.front().first;
            if (FileDialogs().choices.front().second >= 0)
                m_filter = FileDialogs().choices.front().second;
            FileDialogs().choices.pop_front();
            expected = true;
        } else if (!FileDialogs().standingFolder.empty()) {
            // Runs with the mutex held, so StandingChoice must not lock it again.
            choice = StandingChoice(FileDialogs().standingFolder);
            expected = true;
        }
    }
    if (!expected)
        DialogScript::RecordFailure("a file dialog nobody expected");
    // Reached for a cancelled choice and for an unexpected dialog; m_selected keeps its earlier
    // value.
    if (!choice)
        return false;
    m_selected = IO::Location(*choice);
    return true;
}

void FileDialog::ExpectChoice(std::optional<std::string> path, int filter)
{
    std::lock_guard lock(FileDialogs().mutex);
    FileDialogs().choices.emplace_back(std::move(path), filter);
}

void FileDialog::SetStandingFolder(const std::string& folder)
{
    std::lock_guard lock(FileDialogs().mutex);
    FileDialogs().standingFolder = folder;
}

std::string FileDialog::StandingChoice(const std::string& folder) const
{
    // Only the proposed name's last part: the choice stays in the folder.
    std::string name = m_fileName.substr(m_fileName.find_last_of("/\\") + 1);
    // A proposed ".pdf" has no stem, so with the selected filter's extension "pdf" it becomes
    // "export.pdf"; with "*", an empty extension or an index out of range, plain "export".
    if (!NameHasStem(name)) {
        const bool known = m_filter >= 0 && m_filter < static_cast<int>(m_extensions.size());
        const std::string extension = known ? m_extensions[static_cast<std::size_t>(m_filter)] : std::string();
        name = extension.empty() || extension == "*" ? "export" : "export." + extension;
    }
    return folder + "/" + name;
}

std::size_t FileDialog::PendingChoices()
{
    std::lock_guard lock(FileDialogs().mutex);
    return FileDialogs().choices.size();
}

std::vector<ShownFileDialog> FileDialog::Shown()
{
    std::lock_guard lock(FileDialogs().mutex);
    return FileDialogs().shown;
}

void FileDialog::Reset()
{
    // The standing folder and the registered types survive a reset.
    std::lock_guard lock(FileDialogs().mutex);
    FileDialogs().choices.clear();
    FileDialogs().shown.clear();
}

} // namespace DG
