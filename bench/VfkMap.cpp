// Cadastral areas: a generated area of about 100,000 parcels (shared boundaries,
// some of them arcs, buildings and texts; Windows-1250, tens of MB) is read by
// our parser and written as an SVG map, and read by GDAL's ogrinfo (every layer,
// every feature, its side database deleted first), each in a process of its own
// started fresh in the same run. Prints lines/s, MB/s, peak memory and the
// ratios. The goal: at least twice GDAL's speed, with less memory.
//
// A parcel with 100,000 boundaries (each a separate ring) is ordered too, to show
// that ordering takes linear time (the time per boundary stays flat).
//   bench_VfkMap [columns rows]        default: 320 320
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/Summary.h"
#include "Drawing/VfkMapData.h"
#include "Drawing/VfkParser.h"
#include "Drawing/VfkSvgWriter.h"
#include "support/ToolRun.h"
#include "support/VfkGenerator.h"
#include "utils.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string Self()
{
    return fs::read_symlink("/proc/self/exe").string();
}

int ReadOurs(const std::string& file)
{
    VfkMapData map;
    if (!VfkParser::Parse(CUtils::StringUTF8ToWstring(file), map, nullptr))
        return 1;
    fs::path svg = file;
    svg.replace_extension(".svg");
    return VfkSvgWriter::Write(map, CUtils::StringUTF8ToWstring(svg.string()), 1000, false, 0, 0) ? 0 : 1;
}

struct Timed {
    double seconds = 0;
    double peakMB = 0;
};

Timed Run(const std::vector<std::string>& arguments)
{
    const korvex::test::TimedToolRun timed = korvex::test::RunToolTimed(arguments);
    if (timed.exitCode != 0)
        std::fprintf(stderr, "%s failed (%d)\n", arguments[0].c_str(), timed.exitCode);
    return {timed.seconds, static_cast<double>(timed.peakKilobytes) / 1024};
}

// Orders one parcel's n separate two-point boundaries; seconds per boundary.
double OrderingSecondsPerBoundary(int n)
{
    VfkMapData map;
    for (int i = 0; i < n; ++i) {
        const int32_t a = map.AddPoint(i, 0);
        const int32_t b = map.AddPoint(i, 1);
        map.AddParcelBoundary(VfkSegments {{a, 3, 0}, {b, 3, 0}}, "1", "", 0);
    }
    const Clock::time_point start = Clock::now();
    map.Finish(); // no vertex is missing: nothing is printed
    return Seconds(start) / n;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--ours")
        return ReadOurs(argv[2]);
    korvex::test::VfkGridOptions options {320, 320, 7, true};
    if (argc == 3) {
        options.columns = std::atoi(argv[1]);
        options.rows = std::atoi(argv[2]);
    }
    char folderTemplate[] = "/tmp/korvex-vfk-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr)
        return 1;
    const fs::path folder(folderTemplate);
    const fs::path file = folder / "area.vfk";
    const korvex::test::VfkGrid grid = korvex::test::GenerateVfkGrid(options);
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(grid.text.data(), 1, grid.text.size(), out);
        std::fclose(out);
    }
    const double mb = static_cast<double>(grid.text.size()) / 1e6;
    const double lines = static_cast<double>(grid.lines);
    std::printf("Cadastral area: %d parcels, %.0f lines, %.1f MB\n", options.columns * options.rows, lines, mb);

    const Timed ours = Run({Self(), "--ours", file.string()});
    fs::path database = file;
    database.replace_extension(".db");
    fs::remove(database);
    const Timed gdal = Run({"ogrinfo", "-ro", "-al", "-q", "-geom=SUMMARY", file.string()});
    fs::remove(database);
    std::printf("ours (parse + SVG): %.2f s, %.0f lines/s, %.1f MB/s, peak %.1f MB\n", ours.seconds,
        lines / ours.seconds, mb / ours.seconds, ours.peakMB);
    std::printf("GDAL ogrinfo:       %.2f s, %.0f lines/s, %.1f MB/s, peak %.1f MB\n", gdal.seconds,
        lines / gdal.seconds, mb / gdal.seconds, gdal.peakMB);
    std::printf("speed ratio (GDAL time / ours): %.2f; memory ratio (ours / GDAL): %.2f\n", gdal.seconds / ours.seconds,
        ours.peakMB / gdal.peakMB);

    double perBoundary[2] = {};
    for (int i : {0, 1}) {
        const int n = i == 0 ? 10000 : 100000;
        perBoundary[i] = OrderingSecondsPerBoundary(n);
        std::printf("ordering %d separate boundaries of one parcel: %.3f us per boundary\n", n, perBoundary[i] * 1e6);
    }
    korvex::bench::SummaryAtLeast("VFK open", "GDAL", gdal.seconds / ours.seconds, 2.0);
    korvex::bench::SummaryAtMost("VFK memory", "GDAL", ours.peakMB / gdal.peakMB, 1.0);
    // Flat: the time per boundary at 100k over that at 10k, n log n at worst.
    korvex::bench::SummaryAtMost("VFK boundary ordering 100k / 10k", "n log n", perBoundary[1] / perBoundary[0],
        std::log(100000.0) / std::log(10000.0));
    fs::remove_all(folder);
    return 0;
}
