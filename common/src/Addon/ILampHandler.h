#pragma once
// The host side of the lamp route: list, delete, read and write lamps.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TLampInfo.h"

class DLLExport ILampHandler : public IElementHandler {
public:
    // The ids of every lamp.
    virtual void ListLamps(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteLamps(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetLampInfo(int flags, TLampInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetLampInfo(int flags, TLampInfo* info) = 0;
};
