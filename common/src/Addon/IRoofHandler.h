#pragma once
// The host side of the roof route: list, delete, read and write roofs.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TRoofInfo.h"

class DLLExport IRoofHandler : public IElementHandler {
public:
    // The ids of every roof.
    virtual void ListRoofs(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteRoofs(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetRoofInfo(int flags, TRoofInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetRoofInfo(int flags, TRoofInfo* info) = 0;
};
