#pragma once
// The host side of the column route: list, delete, read and write columns.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TColumnInfo.h"

class DLLExport IColumnHandler : public IElementHandler {
public:
    // The ids of every column.
    virtual void ListColumns(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteColumns(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetColumnInfo(int flags, TColumnInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetColumnInfo(int flags, TColumnInfo* info) = 0;
};
