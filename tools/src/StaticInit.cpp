// The add-on's static initialisers, in this order: the bootstrap that binds its
// copy of the common library, then its one `Addon` object, destroyed when the
// process ends (or the host closes the add-on). Only KorvexTools.apx carries this
// file; test programs make their own objects.
#include <cstdio>
#include <exception>
#include <memory>

#include "Addon.h"
#include "Addon/ModuleBootstrap.h"

namespace {

[[maybe_unused]] const bool g_bootstrapped = (AddonModule::BootstrapCommonLibrary(), true);

std::unique_ptr<Addon> MakeAddon() noexcept
{
    try {
        return std::make_unique<Addon>();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Addon: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Addon: unknown exception\n");
    }
    return nullptr;
}

struct AddonHolder {
    AddonHolder() : addon(MakeAddon()) { Addon::SetInstance(addon.get()); }
    ~AddonHolder()
    {
        Addon::SetInstance(nullptr);
        try {
            addon.reset();
        } catch (...) {
            std::fprintf(stderr, "~Addon: exception\n");
        }
    }
    std::unique_ptr<Addon> addon;
};

AddonHolder g_addon;

} // namespace
