// The add-on's own module id comes from its 'MDID' resource as stored, or
// byte-swapped; anything else leaves the local id 0 (deferred work then runs
// inline).
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "Api/KorvexModuleIds.h"
#include "ModuleState.h"
#include "OwnModuleId.h"

namespace {

// Builds the resource's layout by hand: the developer number in the first four bytes and the local
// number in the next four, both in the machine's byte order.
std::string Bytes(UInt32 developer, UInt32 local)
{
    std::string data(8, '\0');
    std::memcpy(data.data(), &developer, 4);
    std::memcpy(data.data() + 4, &local, 4);
    return data;
}

struct MdidCase {
    const char* name;
    std::optional<std::string> data;
    Host::ModuleId expected;
};

TEST(OwnModuleId, ReadsTheResourceAsStoredOrSwappedAndElseStaysUnresolved)
{
    using namespace KorvexIds;
    // A failure keeps the developer id and clears just the local part, so callers test the local
    // id for 0.
    const Host::ModuleId unresolved{DeveloperId, 0};
    // The developer number decides which byte order applies, and then both numbers are read that
    // way. Seven bytes are too few; of ten bytes the first eight count.
    const MdidCase cases[] = {
        {"as stored", Bytes(DeveloperId, 7), {DeveloperId, 7}},
        {"byte-swapped", Bytes(__builtin_bswap32(DeveloperId), __builtin_bswap32(UInt32(7))), {DeveloperId, 7}},
        {"foreign developer", Bytes(0x12345678, 7), unresolved},
        {"7 bytes", Bytes(DeveloperId, 7).substr(0, 7), unresolved},
        {"longer than 8 bytes", Bytes(DeveloperId, 7) + "xy", {DeveloperId, 7}},
        {"no resource", std::nullopt, unresolved},
    };
    for (const MdidCase& c : cases) {
        // A missing resource must stay an empty optional and not become an empty text. The view
        // points into the case's own string, which outlives the call.
        const std::optional<std::string_view> view = c.data ? std::optional<std::string_view>(*c.data) : std::nullopt;
        EXPECT_EQ(ToolsModule::ModuleIdFromResource(view), c.expected) << c.name;
    }
}

TEST(OwnModuleId, TheAddonsOwnResourceNamesTheToolsAddOn)
{
    // Takes the built-in resource and leaves its result in the module state.
    ToolsModule::KXReadOwnMdid();
    EXPECT_EQ(ToolsModule::Module().ownModuleId, KorvexIds::Tools);
}

} // namespace
