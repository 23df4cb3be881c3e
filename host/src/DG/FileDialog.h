#pragma once
// File dialogs of the dialog library: a file-type manager (named, one per name in
// the process) that registers file types by extension, and the file dialog that
// shows a type's filter. The host answers a file dialog from its script: the
// next queued choice (a path, or none for Cancel); a dialog without a queued
// choice is cancelled and recorded as a failure of the dialog script, unless a
// standing folder answers it. A choice may also name the filter the person picked.
#include <optional>
#include <string>
#include <vector>

#include "FTM/FileTypeManager.h"
#include "GS/HostLibsExport.h"
#include "IO/Location.h"

namespace DG {

class KXHostLibsExport FileTypeManager {
public:
    explicit FileTypeManager(const std::string& name);
    // The type's index for the extension; a known extension keeps its index.
    int AddType(const std::string& description, const std::string& extension);
    std::string ExtensionOf(int type) const;

private:
    std::string m_name;
};

struct ShownFileDialog {
    int type = 0;
    std::vector<std::string> extensions;
    // The proposed file name and the filter selected when the dialog opened.
    std::string fileName;
    int selectedFilter = 0;
};

class KXHostLibsExport FileDialog {
public:
    explicit FileDialog(int type) : m_type(type) {}
    void AddFilter(const FileTypeManager& manager, int fileType);
    void AddFilter(const FTM::FileTypeManager& manager, FTM::TypeID fileType);
    // Filters count from 0 in the order added.
    void SelectFilter(int index) { m_filter = index; }
    int GetSelectedFilter() const { return m_filter; }
    void SetFileName(const std::string& name) { m_fileName = name; }
    // True when a file was chosen.
    bool Invoke();
    const IO::Location& GetSelectedFile() const { return m_selected; }

    // The script: choices for the next dialogs, first in first out; a filter of
    // -1 keeps the one selected.
    static void ExpectChoice(std::optional<std::string> path, int filter = -1);
    // A person's host without a script: a dialog with no queued choice chooses the
    // proposed file name in this folder, or "export" with the selected filter's
    // extension where the proposed name has no stem (none, or ".thmq"). Empty:
    // such a dialog is cancelled and recorded as a failure.
    static void SetStandingFolder(const std::string& folder);
    static std::size_t PendingChoices();
    static std::vector<ShownFileDialog> Shown();
    static void Reset();

private:
    int m_type;
    std::vector<std::string> m_extensions;
    std::string m_fileName;
    int m_filter = 0;
    IO::Location m_selected;

    std::string StandingChoice(const std::string& folder) const;
};

} // namespace DG
