#pragma once
// The host side of the slab route: list, delete, read and write slabs.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TSlabInfo.h"

class DLLExport ISlabHandler : public IElementHandler {
public:
    // The ids of every slab.
    virtual void ListSlabs(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteSlabs(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetSlabInfo(int flags, TSlabInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetSlabInfo(int flags, TSlabInfo* info) = 0;
};
