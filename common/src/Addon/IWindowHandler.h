#pragma once
// The host side of the window route: list, delete, read and write windows.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TDoorInfo.h"

class DLLExport IWindowHandler : public IElementHandler {
public:
    // The ids of every window.
    virtual void ListWindows(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteWindows(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetWindowInfo(int flags, TWindowInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetWindowInfo(int flags, TWindowInfo* info) = 0;
};
