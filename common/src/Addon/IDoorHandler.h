#pragma once
// The host side of the door route: list, delete, read and write doors.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TDoorInfo.h"

class DLLExport IDoorHandler : public IElementHandler {
public:
    // The ids of every door.
    virtual void ListDoors(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteDoors(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetDoorInfo(int flags, TDoorInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetDoorInfo(int flags, TDoorInfo* info) = 0;
};
