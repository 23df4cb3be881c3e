/*
 * Runs web-ifc under node on IFC files through RunTool. The peer script is embedded as text, and
 * the first command built writes it to a temporary file that later commands reuse. WebIfcCommand
 * puts node, script and module path in front of the caller's arguments, RunWebIfc runs the result,
 * and ReadWithWebIfc wraps the report mode, whose result travels through a JSON file and not
 * through the printed output. Callers ask WebIfcMissing first, because the command is built even
 * when the module path is empty.
 */
#include "support/WebIfcPeer.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/ToolRun.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// The peer script (its modes: WebIfcCommand).
constexpr const char* Script = R"JS(
const [, , modulePath, mode, file, out, extra, more] = process.argv;
const W = require(modulePath);
const fs = require('fs');
const now = () => Number(process.hrtime.bigint()) / 1e9;
// web-ifc's leanest set-up: the loader asks for the file in pieces of its tape
// size and keeps them on a tape that grows by that size, so a small tape (1 MB in
// place of 64 MB) lets node read the file one piece at a time and never hold it
// whole, and the tape ends less than a piece beyond the file.
const Settings = {TAPE_SIZE: 1 << 20};
const openModel = (api, path) => {
  const fd = fs.openSync(path, 'r');
  let piece = Buffer.alloc(0);
  try {
    const model = api.OpenModelFromCallback((offset, size) => {
      if (piece.length < size) piece = Buffer.allocUnsafe(size);
      return piece.subarray(0, fs.readSync(fd, piece, 0, size, offset));
    }, Settings);
    if (model < 0) throw new Error('web-ifc could not open ' + path);
    return model;
  } finally {
    fs.closeSync(fd);
  }
};
// Writes the model into the file piece by piece as web-ifc hands the pieces over.
const saveModel = (api, model, path) => {
  const fd = fs.openSync(path, 'w');
  try {
    api.SaveModelToCallback(model, (piece) => {
      for (let done = 0; done < piece.length;) done += fs.writeSync(fd, piece, done);
    });
  } finally {
    fs.closeSync(fd);
  }
};
(async () => {
  const api = new W.IfcAPI();
  await api.Init();
  api.SetLogLevel(W.LogLevel.LOG_LEVEL_OFF);
  if (mode === 'report') {
    const model = openModel(api, file);
    const ids = api.GetAllLines(model);
    const counts = {}, lines = {}, errors = [];
    for (let i = 0; i < ids.size(); i++) {
      const id = ids.get(i);
      const name = api.GetNameFromTypeCode(api.GetLineType(model, id)).toUpperCase();
      counts[name] = (counts[name] || 0) + 1;
      try { lines[id] = api.GetLine(model, id); } catch (e) { errors.push(id); }
    }
    fs.writeFileSync(out, JSON.stringify({schema: api.GetModelSchema(model), counts, lines, errors}));
  } else if (mode === 'bench') {
    const [idsFile, guidsFile, answersFile, blocksText] = process.argv.slice(6);
    const readList = (path) => fs.readFileSync(path, 'utf8').split('\n').filter((line) => line.length > 0);
    // Seconds per item of a pass, timed in `blocks` runs of consecutive items: the
    // median run's time per item (a stall of the machine spoils one run, not the pass).
    const perItem = (items, work) => {
      const blocks = Math.min(items.length, Number(blocksText) || 1);
      const times = [];
      for (let block = 0, begin = 0; block < blocks; block++) {
        const end = Math.floor(items.length * (block + 1) / blocks);
        const start = now();
        for (let index = begin; index < end; index++) work(items[index]);
        times.push((now() - start) / (end - begin));
        begin = end;
      }
      times.sort((a, b) => a - b);
      return times.length ? times[Math.floor(times.length / 2)] : 0;
    };
    const t0 = now();
    const model = openModel(api, file);
    const t1 = now();
    api.CreateIfcGuidToExpressIdMapping(model);
    const t2 = now();
    const indexedPeakKB = process.resourceUsage().maxRSS;
    if (out !== '-') saveModel(api, model, out);
    const t3 = now();
    const ids = readList(idsFile).map(Number);
    let idsFound = 0;
    const byId = perItem(ids, (id) => { idsFound += api.GetLine(model, id) ? 1 : 0; });
    const guids = readList(guidsFile);
    let guidsFound = 0;
    const byGuidIndex = perItem(guids, (guid) => { guidsFound += api.GetExpressIdFromGuid(model, guid) !== undefined ? 1 : 0; });
    const answers = [];
    const byGuid = perItem(guids, (guid) => {
      const id = api.GetExpressIdFromGuid(model, guid);
      answers.push(id === undefined ? 0 : api.GetLine(model, id).expressID);
    });
    fs.writeFileSync(answersFile, answers.join('\n') + '\n');
    console.log(JSON.stringify({open: t1 - t0, index: t2 - t1, save: t3 - t2, lines: api.GetAllLines(model).size(),
      byId, byGuidIndex, byGuid, idsFound, guidsFound, indexedPeakKB}));
  }
  process.exit(0);
})().catch((e) => { console.error(String(e && e.stack || e)); process.exit(1); });
)JS";

// The script's file, written once per process into the temporary folder and
// removed when the process ends.
class ScriptFile {
public:
    // The process id in the name keeps test processes that run side by side from overwriting or
    // removing each other's script: process 4711 uses korvex-web-ifc-4711.js.
    ScriptFile() : m_path(fs::temp_directory_path() / ("korvex-web-ifc-" + std::to_string(getpid()) + ".js"))
    {
        // The unnamed stream is closed at the end of this statement, so the whole script is on
        // disk before node is asked to read it.
        std::ofstream(m_path) << Script;
    }
    ~ScriptFile()
    {
        std::error_code ignored;
        // The overload with an error code does not throw, which matters in a destructor that runs
        // while the process ends. A script that is already gone is no error either.
        fs::remove(m_path, ignored);
    }
    std::string Path() const { return m_path.string(); }

private:
    fs::path m_path;
};

} // namespace

// Nothing is cached: as long as the package is there, every call starts node once to see that it
// runs.
std::string WebIfcModule()
{
    const fs::path module = fs::path(ToolsFolder()) / "web-ifc" / "node_modules" / "web-ifc";
    std::error_code error;
    // The file test comes first, so node is not started when the package is absent. With the error
    // code, a folder that cannot be examined counts as not installed and does not throw.
    if (!fs::exists(module / "package.json", error) || RunTool({"node", "--version"}) != 0)
        return {};
    return module.string();
}

std::string WebIfcMissing()
{
    if (!WebIfcModule().empty())
        return {};
    return "web-ifc is not installed under " + ToolsFolder()
        + "/web-ifc (or node is missing): scripts/install-deps installs it from npm";
}

std::vector<std::string> WebIfcCommand(const std::vector<std::string>& arguments)
{
    // Created on the first call and kept until the process ends, so the script path inside a
    // returned command stays valid however late the caller runs it.
    static const ScriptFile script;
    // The order fixes the script's process.argv: node is 0, the script 1, the module 2, and the
    // caller's arguments start at 3 with the mode. Bench therefore finds its list of ids at index
    // 6, and an argument added in front would shift them all.
    std::vector<std::string> command{"node", script.Path(), WebIfcModule()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

int RunWebIfc(const std::vector<std::string>& arguments, std::string& output)
{
    return RunTool(WebIfcCommand(arguments), &output);
}

bool ReadWithWebIfc(const fs::path& file, Json::Value& report, std::string& error)
{
    // concat changes the path it is called on, hence the copy. It appends without a separator, so
    // model.ifc gives model.ifc.web-ifc.json in the same folder, which must be writable.
    const fs::path out = fs::path(file).concat(".web-ifc.json");
    std::string output;
    // The script exits with 1 on any exception it does not catch itself, such as a model that does
    // not open. A single record that fails to read is caught there and listed under "errors", so
    // the run still counts as a success.
    if (RunWebIfc({"report", file.string(), out.string()}, output) != 0) {
        error = "web-ifc could not read " + file.string() + ": " + output;
        return false;
    }
    std::ifstream in(out);
    Json::CharReaderBuilder builder;
    std::string parseError;
    const bool parsed = Json::parseFromStream(builder, in, &report, &parseError);
    // Removed after parsing and before the result is looked at, so a report that is not valid JSON
    // does not stay beside the IFC file either.
    fs::remove(out);
    if (!parsed)
        error = "web-ifc's report is not JSON: " + parseError;
    return parsed;
}

} // namespace korvex::test
