#pragma once
// The host side of the opening route: list, delete, read and write openings.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TOpeningInfo.h"

class DLLExport IOpeningHandler : public IElementHandler {
public:
    // The ids of every opening.
    virtual void ListOpenings(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteOpenings(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetOpeningInfo(int flags, TOpeningInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetOpeningInfo(int flags, TOpeningInfo* info) = 0;
};
