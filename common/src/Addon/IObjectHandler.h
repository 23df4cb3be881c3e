#pragma once
// The host side of the object route: list, delete, read and write objects.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TObjectInfo.h"

class DLLExport IObjectHandler : public IElementHandler {
public:
    // The ids of every object.
    virtual void ListObjects(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteObjects(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetObjectInfo(int flags, TObjectInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetObjectInfo(int flags, TObjectInfo* info) = 0;
};
