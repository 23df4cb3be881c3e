#pragma once
// The host side of the zone route: list, delete, read and write zones.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TZoneInfo.h"

class DLLExport IZoneHandler : public IElementHandler {
public:
    // The ids of every zone.
    virtual void ListZones(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteZones(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetZoneInfo(int flags, TZoneInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetZoneInfo(int flags, TZoneInfo* info) = 0;
};
