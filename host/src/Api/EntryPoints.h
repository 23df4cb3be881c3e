#pragma once
// How the host and an add-on bind. The add-on exports GetExportedFuncAddrs and
// SetImportedFuncAddrs (the binding compiled into every add-on provides them);
// the host first hands over its function table, then takes the four entry points
// from the exported record in this slot order: CheckEnvironment,
// RegisterInterface, Initialize, UnloadAddon. The add-on defines those four.
#include <cstddef>
#include <cstdint>

#include "Api/ProjectTypes.h"
#include "GS/GSTypes.h"

namespace Host {

// The record GetExportedFuncAddrs fills: 120 bytes, zero-filled, the signature at
// offset 0, the entry points at offsets 8 to 32, the version at offset 40.
struct ExportedEntryRecord {
    UInt32 signature = 0;
    UInt32 reserved0 = 0;
    void* entries[4] = {};
    UInt32 version = 0;
    char reserved[76] = {};
};
static_assert(sizeof(ExportedEntryRecord) == 120, "the exported entry record is 120 bytes");

constexpr UInt32 ExportedRecordSignature = 0x150001;
constexpr UInt32 ExportedRecordVersion = 21000;

// The host function table: 4,016 bytes of 8-byte slots. Slot 0 carries the add-on's
// module token; every other slot holds a host function or null.
constexpr std::size_t FunctionTableBytes = 4016;
constexpr std::size_t FunctionTableSlots = FunctionTableBytes / sizeof(void*);

// The value that names the calling add-on in every host call.
using ModuleToken = std::uintptr_t;

using CheckEnvironmentProc = API_AddonType (*)(EnvironmentRecord* environment);
using EntryProc = GSErrCode (*)();

} // namespace Host

// The add-on's four entry points.
API_AddonType CheckEnvironment(Host::EnvironmentRecord* environment);
GSErrCode RegisterInterface();
GSErrCode Initialize();
GSErrCode UnloadAddon();

// The binding's exports, as the host looks them up.
extern "C" {
__attribute__((visibility("default"))) GSErrCode GetExportedFuncAddrs(Host::ExportedEntryRecord* record);
__attribute__((visibility("default"))) GSErrCode SetImportedFuncAddrs(void* const* table);
// The add-on's compiled resources (GS::ResourceModule); the host reads menus and
// the 'MDID' from them.
__attribute__((visibility("default"))) void KorvexAddonResources(const void** blob, std::size_t* size);
}
