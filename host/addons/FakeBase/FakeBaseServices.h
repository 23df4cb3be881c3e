#pragma once
// The services of the fake base add-on: the eight add-on commands 'KXC0' to
// 'KXC7' of the base add-on, answered as the base add-on answers them (identity,
// element, attribute and module data, keep-in-memory; the ETICS services answer
// 0 and are only recorded). Every call is recorded in the host's debug output as
// "FakeBase <command> <what>". With KORVEX_FAKE_BASE=error:<code> every command
// answers that code and does nothing.
#include <optional>
#include <string>

#include "Api/CommandTypes.h"

namespace FakeBase {

struct Command {
    GSType id;
    Host::ModulCommandHandler handler;
};

// In the order the base add-on registers them.
extern const Command kRegistrationOrder[8];
// In the order the base add-on installs their handlers ('KXC7' last, only when the others succeeded).
extern const Command kInstallationOrder[8];

// The calling add-on's identity that 'KXC0' recorded under its id.
struct CallerIdentity {
    std::string name;
    std::string serverUrl;
    std::string brand;
};
std::optional<CallerIdentity> FindCaller(Int32 id);

// The switch of the environment: absent (the add-on declines to load), or the
// error every command answers.
bool IsAbsent();
std::optional<GSErrCode> ForcedError();

} // namespace FakeBase
