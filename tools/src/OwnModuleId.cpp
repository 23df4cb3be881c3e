/*
 * Decodes the resource bytes into a module id and keeps it in the module state, with local id 0 as
 * the mark of an id that could not be resolved.
 */
#include "OwnModuleId.h"

#include <cstring>

#include "Api/KorvexModuleIds.h"
#include "Binding/OwnResources.h"
#include "Config/KXLogger.h"
#include "ModuleState.h"

namespace ToolsModule {

namespace {

constexpr Int32 kModuleIdResource = 32500;

// memcpy is used because the bytes need not be aligned for a UInt32. The caller must have checked
// that four bytes follow `at`.
UInt32 ReadNative(std::string_view data, std::size_t at)
{
    UInt32 value = 0;
    std::memcpy(&value, data.data() + at, sizeof value);
    return value;
}

} // namespace

Host::ModuleId ModuleIdFromResource(std::optional<std::string_view> data)
{
    const Host::ModuleId unresolved{KorvexIds::DeveloperId, 0};
    if (!data || data->size() < 8)
        return unresolved;
    const UInt32 developer = ReadNative(*data, 0);
    const UInt32 local = ReadNative(*data, 4);
    if (developer == KorvexIds::DeveloperId)
        return {developer, local};
    // The known developer id doubles as a byte-order mark: if it matches only after a swap, the
    // local id was stored in the same order and is swapped too.
    if (__builtin_bswap32(developer) == KorvexIds::DeveloperId)
        return {__builtin_bswap32(developer), __builtin_bswap32(local)};
    return unresolved;
}

void KXReadOwnMdid()
{
    State& module = Module();
    module.ownModuleId = ModuleIdFromResource(Host::OwnResources().Find(FourCharCode("MDID"), kModuleIdResource));
    if (CKXLogger::IsDebugBuild())
        KX_LOG(false, "KXReadOwnMdid dev={0} loc={1}", module.ownModuleId.developerId, module.ownModuleId.localId);
    if (module.ownModuleId.localId == 0)
        KX_LOG(true, "KXReadOwnMdid: MDID localID NOT resolved -> -7003 defer DORMANT (inline fallback)");
}

} // namespace ToolsModule
