#pragma once
// The host side of the wall route: list, delete, read and write walls.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TWallInfo.h"

class DLLExport IWallHandler : public IElementHandler {
public:
    // The ids of every wall.
    virtual void ListWalls(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteWalls(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetWallInfo(int flags, TWallInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetWallInfo(int flags, TWallInfo* info) = 0;
};
