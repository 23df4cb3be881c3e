#pragma once
// web-ifc, the IFC reader of the That Open engine, as a second reader of the IFC
// files we write: scripts/install-deps installs a pinned version from npm into the
// tool folder ($KORVEX_TOOLS_DIR, else $XDG_CACHE_HOME/korvex-tools, else
// ~/.cache/korvex-tools), and node runs it.
#include <filesystem>
#include <string>
#include <vector>

#include <json/json.h>

namespace korvex::test {

// The folder of the web-ifc module; empty when it is not installed or node is missing.
std::string WebIfcModule();
// Why web-ifc cannot be used, for a skipped test; empty when it can.
std::string WebIfcMissing();

// The command that runs the peer script under node: node <script> <module>
// <arguments...>. The script opens a file with OpenModelFromCallback, reading it
// in pieces of 1 MB (web-ifc's tape size, 64 MB by default, set to that), so that
// node never holds a whole file, and saves with SaveModelToCallback straight into
// the file. Its modes:
//   report <file> <out>: writes the report of ReadWithWebIfc as JSON to <out>;
//   bench <file> <out> <ids> <GlobalIds> <answers> <blocks>: opens the file, builds the
//     GlobalId map, saves the model to <out> (not when <out> is "-"), reads the
//     records whose ids the file <ids> lists, then the records of the GlobalIds
//     that the file <GlobalIds> lists (one a line each), writes the express id of each record found by
//     GlobalId to the file <answers> (0 for none, one a line), and prints as JSON
//     the seconds taken, "open", "index" (the GlobalId map), "save", per look-up
//     "byId", "byGuidIndex" (the express id alone) and "byGuid" (the express id
//     and its line), each pass timed in <blocks> runs of consecutive items and
//     given as the median run's time per item, and "lines", "idsFound", "guidsFound" and "indexedPeakKB"
//     (the peak resident memory once the map was built).
std::vector<std::string> WebIfcCommand(const std::vector<std::string>& arguments);
// Runs that command; answers the exit code, what node printed goes to `output`.
int RunWebIfc(const std::vector<std::string>& arguments, std::string& output);

// Opens the file in web-ifc and answers its report: "schema", "counts" (records
// per upper-case entity name), "lines" (every record as web-ifc reads it, by id)
// and "errors" (ids of records web-ifc could not read). False, with the reason in
// `error`, when web-ifc could not open the file.
bool ReadWithWebIfc(const std::filesystem::path& file, Json::Value& report, std::string& error);

} // namespace korvex::test

// Skips the test, saying why, when web-ifc cannot be run.
#define KORVEX_SKIP_WITHOUT_WEB_IFC()                                                   \
    do {                                                                                \
        if (const std::string missing = korvex::test::WebIfcMissing(); !missing.empty()) \
            GTEST_SKIP() << missing;                                                    \
    } while (false)
