#pragma once
// The host side of the skylight route: list, delete, read and write skylights.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TSkylightInfo.h"

class DLLExport ISkylightHandler : public IElementHandler {
public:
    // The ids of every skylight.
    virtual void ListSkylights(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteSkylights(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetSkylightInfo(int flags, TSkylightInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetSkylightInfo(int flags, TSkylightInfo* info) = 0;
};
