#pragma once
// The DXF benchmarks' drawings: written once by the generator
// (peers/dxf_drawings.py, with ezdxf; the program defines its path as
// KORVEX_DXF_DRAWINGS_SCRIPT) and kept in a folder as "<kind>-<count>.dxf".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ToolRun.h"

namespace korvex::bench {

// The drawing's file in the folder, written by the generator when it is not
// there yet (under a temporary name first, so that an interrupted run leaves
// nothing that looks whole). Ends the program when the generator fails.
inline std::filesystem::path CachedDrawing(const std::filesystem::path& folder, const char* kind, long count)
{
    namespace fs = std::filesystem;
    const fs::path file = folder / (std::string(kind) + "-" + std::to_string(count) + ".dxf");
    if (fs::exists(file))
        return file;
    fs::create_directories(folder);
    const fs::path part = folder / (file.filename().string() + ".part");
    std::printf("writing %s with ezdxf (once) ...\n", file.c_str());
    std::fflush(stdout);
    std::string output;
    if (korvex::test::RunTool({"/usr/bin/python3", KORVEX_DXF_DRAWINGS_SCRIPT, "write", kind, std::to_string(count),
            part.string()}, &output) != 0) {
        std::fprintf(stderr, "ezdxf could not write %s (python3-ezdxf missing?): %s\n", file.c_str(), output.c_str());
        std::exit(1);
    }
    fs::rename(part, file);
    return file;
}

} // namespace korvex::bench
