#pragma once
// The definition of one free attribute that a catalogue item may carry; also one row
// of the material database's attribute table.
#include <cstdint>
#include <string>

struct FreeAttributeDef {
    // Every attribute that the catalogue or the database produces.
    static constexpr int32_t kTypeDefault = 2;
    // Asks the user-data writers to remove the property of this name.
    static constexpr int32_t kTypeRemove = 3;

    FreeAttributeDef(const std::wstring& name, int type, const std::string& archicadId, const std::string& allplanId)
        : name(name), type(type), archicadId(archicadId), allplanId(allplanId)
    {
    }

    std::wstring name;
    int32_t type;
    // The catalogue element's "Guid"; empty when it has none.
    std::string guid;
    std::string archicadId;
    std::string allplanId;
};
