#pragma once
// File dialogs of the dialog library: a file-type manager (named, one per name in
// the process) that registers file types by extension, and the file dialog that
// shows a type's filter. The host answers a file dialog from its script: the
// next queued choice (a path, or none for Cancel); a dialog without a queued
// choice is cancelled and recorded as a failure of the dialog script.
#include <optional>
#include <string>
#include <vector>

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
};

class KXHostLibsExport FileDialog {
public:
    explicit FileDialog(int type) : m_type(type) {}
    void AddFilter(const FileTypeManager& manager, int fileType);
    // True when a file was chosen.
    bool Invoke();
    const IO::Location& GetSelectedFile() const { return m_selected; }

    // The script: choices for the next dialogs, first in first out.
    static void ExpectChoice(std::optional<std::string> path);
    static std::size_t PendingChoices();
    static std::vector<ShownFileDialog> Shown();
    static void Reset();

private:
    int m_type;
    std::vector<std::string> m_extensions;
    IO::Location m_selected;
};

} // namespace DG
