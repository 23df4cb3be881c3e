#pragma once
// The list chooser: a modal dialog with a prompt above a list of rows in
// columns, and OK and Cancel. When the user presses OK, the caller's confirm step
// decides, with the chosen row (or none), whether the dialog closes or stays
// open; it may show its own message boxes meanwhile. Cancel closes the dialog.
//
// It is shown by the installed user-interface provider when that provider can
// show it (the host stand-in's and the tests' scripted one); otherwise the
// request is reported (standard error and the report log) and answered as
// cancelled.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/PlatformExport.h"
#include "Platform/UserInterface.h"

namespace Platform {

struct ListChooserColumn {
    std::wstring title;
    int width = 100; // in dialog pixels
    // The column is widened or narrowed to fit its contents and title once the
    // rows are in.
    bool fitToContents = false;
};

struct ListChooserRequest {
    std::wstring prompt;
    std::vector<ListChooserColumn> columns;
    // One text per column in each row.
    std::vector<std::vector<std::wstring>> rows;
};

// What the dialog does after a confirm step.
enum class ListChooserStep {
    Close, // the dialog ends with Ok
    Stay,  // the dialog stays open for another choice
};

// The confirm step: the index of the chosen row, nothing when no row is chosen.
using ListChooserConfirm = std::function<ListChooserStep(std::optional<size_t> row)>;

// Implemented by user-interface providers that can show the list chooser.
class KXPlatformExport ListChooserProvider {
public:
    virtual ~ListChooserProvider();
    // Ok when a confirm step closed the dialog, Cancel when it was cancelled.
    virtual DialogAnswer ShowListChooser(const ListChooserRequest& request, const ListChooserConfirm& confirm) = 0;
};

// Shows the list chooser through the current user-interface provider.
KXPlatformExport DialogAnswer ShowListChooser(const ListChooserRequest& request, const ListChooserConfirm& confirm);

} // namespace Platform
