#pragma once
// The host side of the shell route: list, delete, read and write shells.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TShellInfo.h"

class DLLExport IShellHandler : public IElementHandler {
public:
    // The ids of every shell.
    virtual void ListShells(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteShells(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetShellInfo(int flags, TShellInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetShellInfo(int flags, TShellInfo* info) = 0;
};
