#pragma once
// The host side of the beam route: list, delete, read and write beams.
#include <string>
#include <vector>

#include "Addon/IElementHandler.h"
#include "Elements/TBeamInfo.h"

class DLLExport IBeamHandler : public IElementHandler {
public:
    // The ids of every beam.
    virtual void ListBeams(std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    virtual void DeleteBeams(const std::vector<std::string>& /*ids*/) { ThrowNotSupported(); }
    // Fills the parts of the record (which carries its id) that the flags ask for.
    virtual void GetBeamInfo(int flags, TBeamInfo* info) = 0;
    // Writes the record (creates the element when it has no id); the element's id.
    virtual std::string SetBeamInfo(int flags, TBeamInfo* info) = 0;
};
