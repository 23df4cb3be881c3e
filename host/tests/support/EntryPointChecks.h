#pragma once
// Checks that every add-on of the suite must pass at its entry points, whatever
// the add-on: how it meets other server kinds, and that the binding answers for
// it while the host table has not been handed over.
#include <filesystem>
#include <string>
#include <vector>

#include "GS/GSTypes.h"

namespace korvex::test {

// What a fresh host's Load answered for the add-on with each server kind.
std::vector<std::string> LoadAnswersForServerKinds(const std::filesystem::path& addon, const std::vector<Int32>& kinds);

// Opens the add-on without a host: CheckEnvironment answers 0 without filling the
// name, and the other three entry points answer APIERR_GENERAL.
void ExpectEntryPointsIdleBeforeTheHostTable(const std::filesystem::path& addon);

} // namespace korvex::test
