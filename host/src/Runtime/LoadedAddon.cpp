/*
 * Opens an add-on's shared library, exchanges function tables with it and then calls its entry
 * points. Open runs the steps in a fixed order: load the library, build the host table, hand it
 * over, read the exported entries and resources, and finally take the module id from those
 * resources. The entry calls rely on the addresses checked there and go through Shielded. Each
 * object owns its library handle and closes it at the latest on destruction.
 */
#include "Runtime/LoadedAddon.h"

#include <algorithm>
#include <dlfcn.h>

#include "Api/ErrorCodes.h"
#include "Platform/LibraryFiles.h"
#include "Runtime/EscapedExceptions.h"

namespace HostRuntime {

namespace {

constexpr Int32 kModuleIdResource = 32500;

// The caller must make sure that four bytes exist from `at` on. Bytes 01 02 00 00 give 1 + 2 * 256
// = 513. Reading them as unsigned char keeps values from 0x80 up from turning negative and
// spoiling the higher bits.
UInt32 LittleEndian32(std::string_view bytes, std::size_t at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return static_cast<UInt32>(b[0]) | static_cast<UInt32>(b[1]) << 8 | static_cast<UInt32>(b[2]) << 16 |
           static_cast<UInt32>(b[3]) << 24;
}

} // namespace

std::unique_ptr<LoadedAddon> LoadedAddon::Open(const std::filesystem::path& file, Host::ModuleToken token,
    const std::set<std::size_t>& emptySlots, std::string& error)
{
    std::unique_ptr<LoadedAddon> addon(new LoadedAddon());
    addon->m_file = file;
    addon->m_name = file.stem().string();
    addon->m_token = token;
    std::string reason;
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the opening
    // with a reason and not a later call.
    addon->m_library = Platform::OpenLibrary(file.string(), RTLD_NOW | RTLD_LOCAL, reason);
    if (addon->m_library == nullptr) {
        error = file.string() + ": cannot be opened: " + reason;
        return nullptr;
    }
    addon->m_table = BuildFunctionTable(token, emptySlots);
    // Returning null destroys the half-built object, whose destructor closes the library again.
    if (!addon->ReadEntries(error))
        return nullptr;
    addon->ReadModuleId();
    return addon;
}

LoadedAddon::~LoadedAddon()
{
    CloseLibrary();
}

void* LoadedAddon::Symbol(const char* name) const
{
    return m_library == nullptr ? nullptr : dlsym(m_library, name);
}

bool LoadedAddon::ReadEntries(std::string& error)
{
    using SetImported = GSErrCode (*)(void* const*);
    using GetExported = GSErrCode (*)(Host::ExportedEntryRecord*);
    using ResourcesExport = void (*)(const void**, std::size_t*);
    const auto setImported = reinterpret_cast<SetImported>(Symbol("SetImportedFuncAddrs"));
    const auto getExported = reinterpret_cast<GetExported>(Symbol("GetExportedFuncAddrs"));
    if (setImported == nullptr || getExported == nullptr) {
        error = m_file.string() + ": exports no SetImportedFuncAddrs or GetExportedFuncAddrs";
        return false;
    }
    // The add-on gets a pointer into this object's own table, not a copy. The table must be filled
    // before this call.
    if (setImported(m_table.data()) != NoError) {
        error = m_file.string() + ": refused the host function table";
        return false;
    }
    Host::ExportedEntryRecord record;
    // All four entries must be present because the Call methods use them without a null test.
    // Signature and version are compared first, so the entries of a foreign record are not looked
    // at.
    if (getExported(&record) != NoError || record.signature != Host::ExportedRecordSignature ||
        record.version != Host::ExportedRecordVersion ||
        std::any_of(std::begin(record.entries), std::end(record.entries), [](void* entry) { return entry == nullptr; })) {
        error = m_file.string() + ": its exported entry record is not one of this host";
        return false;
    }
    std::copy(std::begin(record.entries), std::end(record.entries), m_entries);
    // This export is optional: without it the add-on still opens, with no resources and with its
    // module id left at the default.
    if (const auto resources = reinterpret_cast<ResourcesExport>(Symbol("KorvexAddonResources"))) {
        const void* blob = nullptr;
        std::size_t size = 0;
        resources(&blob, &size);
        m_resources = GS::ResourceModule(blob, size);
    }
    return true;
}

// The 'MDID' resource holds the developer id and the local id, 32 bits each.
void LoadedAddon::ReadModuleId()
{
    const std::optional<std::string_view> mdid = m_resources.Find(FourCharCode("MDID"), kModuleIdResource);
    // The id takes two 32-bit values, at offsets 0 and 4, so a shorter resource is ignored and
    // extra bytes do no harm.
    if (mdid && mdid->size() >= 8)
        m_id = Host::ModuleId{LittleEndian32(*mdid, 0), LittleEndian32(*mdid, 4)};
}

// The entries are untyped addresses, so position alone selects the function: 0 checks the
// environment, 1 registers, 2 initializes and 3 unloads. CloseLibrary does not clear them, so none
// of these calls may follow it.
API_AddonType LoadedAddon::CallCheckEnvironment(Host::EnvironmentRecord* environment) const
{
    return Shielded<API_AddonType>("CheckEnvironment", 0,
        [&]() { return reinterpret_cast<Host::CheckEnvironmentProc>(m_entries[0])(environment); });
}

GSErrCode LoadedAddon::CallRegisterInterface() const
{
    return Shielded<GSErrCode>("RegisterInterface", APIERR_GENERAL, [&]() { return reinterpret_cast<Host::EntryProc>(m_entries[1])(); });
}

GSErrCode LoadedAddon::CallInitialize() const
{
    return Shielded<GSErrCode>("Initialize", APIERR_GENERAL, [&]() { return reinterpret_cast<Host::EntryProc>(m_entries[2])(); });
}

GSErrCode LoadedAddon::CallUnloadAddon() const
{
    return Shielded<GSErrCode>("UnloadAddon", APIERR_GENERAL, [&]() { return reinterpret_cast<Host::EntryProc>(m_entries[3])(); });
}

void LoadedAddon::CloseLibrary()
{
    if (m_library != nullptr)
        dlclose(m_library);
    // Clearing the handle makes a second close, such as the destructor's after an explicit one, do
    // nothing, and makes Symbol answer null.
    m_library = nullptr;
}

} // namespace HostRuntime
