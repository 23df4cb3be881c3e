// Streaming a file of the host's temporary folder through the tools add-on's route
// "temp/<name>?type=get" against civetweb's own static file serving of the same
// file from the same folder, in one run: a 200 MB file in the host's special
// folder 7, fetched by the curl program over 127.0.0.1 into /dev/null. The add-on
// object runs in the host stand-in in this process (InProcessTools); civetweb
// serves the folder as its document root, also in this process. Rounds
// alternate, so that a change in the load of the machine falls on both alike;
// each side's best and median rounds are printed in MB/s (10^6 bytes), with the
// ratio of the best rates (goal: at least civetweb's rate). Eleven rounds a side:
// on two processors a round's rate depends on where the scheduler puts curl and
// the sending thread (1.2 to 3.3 GB/s for the same side), so that with five the
// best of either side was often a slow round.
//
// Memory: before each round the process's peak resident size is reset to its
// present size (/proc/self/clear_refs), and after the round the peak shows how
// far serving the file grew the process; the goal is that it does not grow with
// the file (here: less than a tenth of it). Fails when a fetch does not answer
// 200 with every byte of the file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Addon/AddonBase.h"
#include "Runtime/ApplicationState.h"
#include "support/HostLoopPump.h"
#include "harness/CivetPeer.h"
#include "harness/InProcessTools.h"
#include "harness/ProcessStatus.h"
#include "harness/Summary.h"
#include "support/LoopbackHttp.h"

namespace {

constexpr long long FileBytes = 200LL * 1000 * 1000;
const char* const FileName = "stream-benchmark.bin";
// Rounds of each side unless the first argument gives another number.
constexpr int DefaultRounds = 11;

// ---- The file ----

// Writes the file in blocks of 1 MB whose bytes vary, so that nothing on the way
// can shortcut a run of equal bytes.
bool WriteFile(const std::filesystem::path& file)
{
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (long long written = 0; written < FileBytes && out;) {
        const long long part = std::min<long long>(static_cast<long long>(block.size()), FileBytes - written);
        out.write(block.data(), part);
        written += part;
    }
    return static_cast<bool>(out.flush());
}

// ---- Memory ----

// Makes the peak resident size the present one; false where the kernel does not
// offer it (the peak then runs from the start of the process).
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

// ---- Fetching ----

struct Fetch {
    int status = 0;
    long long bytes = 0;
    double seconds = 0.0;
    // The resident size at the start and its peak during the fetch, in kB.
    long long startKb = 0;
    long long peakKb = 0;
    // How far the peak rose above the size at the start (-1: unknown).
    long long peakGrowthKb = 0;

    double MegabytesPerSecond() const { return seconds > 0.0 ? bytes / seconds / 1e6 : 0.0; }
};

// curl's own account of one fetch into /dev/null: status, bytes and seconds.
Fetch Curl(const std::string& url, const std::string& token)
{
    std::string command = "curl -s --noproxy '*' -o /dev/null -w '%{http_code} %{size_download} %{time_total}' ";
    if (!token.empty())
        command += "-H '" + std::string(AddonBase::AccessTokenHeader) + ": " + token + "' ";
    command += "'" + url + "'";
    const bool reset = ResetPeak();
    const long long before = StatusKb("VmRSS");
    // The add-on runs requests on its server's threads; the host loop is served
    // meanwhile for anything it hands to the main thread.
    const auto [code, output] = korvex::test::PumpWhile([&command]() { return korvex::test::RunCommand(command); });
    Fetch fetch;
    std::istringstream fields(output);
    if (code != 0 || !(fields >> fetch.status >> fetch.bytes >> fetch.seconds))
        std::fprintf(stderr, "curl failed (%d): %s\n", code, output.c_str());
    fetch.startKb = before;
    fetch.peakKb = StatusKb("VmHWM");
    fetch.peakGrowthKb = reset ? fetch.peakKb - before : -1;
    return fetch;
}

struct Side {
    const char* name;
    std::vector<Fetch> fetches;

    double Best() const
    {
        double best = 0.0;
        for (const Fetch& fetch : fetches)
            best = std::max(best, fetch.MegabytesPerSecond());
        return best;
    }
    double Median() const
    {
        std::vector<double> rates;
        for (const Fetch& fetch : fetches)
            rates.push_back(fetch.MegabytesPerSecond());
        std::sort(rates.begin(), rates.end());
        return rates.empty() ? 0.0 : rates[rates.size() / 2];
    }
    // The fetch whose peak rose most.
    const Fetch& MostGrowth() const
    {
        return *std::max_element(fetches.begin(), fetches.end(),
            [](const Fetch& a, const Fetch& b) { return a.peakGrowthKb < b.peakGrowthKb; });
    }
    bool Complete() const
    {
        return std::all_of(fetches.begin(), fetches.end(),
            [](const Fetch& fetch) { return fetch.status == 200 && fetch.bytes == FileBytes; });
    }
};

void Print(const Side& side)
{
    std::printf("%-34s best %8.1f MB/s   median %8.1f MB/s   peak RSS growth %6lld kB\n", side.name, side.Best(),
        side.Median(), side.MostGrowth().peakGrowthKb);
}

int Compare(const korvex::bench::InProcessTools& tools, std::string token, const std::string& folder, int rounds)
{
    const korvex::bench::CivetPeer civet({"document_root", folder});
    if (civet.Context() == nullptr)
        return 1;

    const std::string ourUrl =
        "http://127.0.0.1:" + std::to_string(tools.Port()) + "/temp/" + FileName + "?type=get";
    const std::string civetUrl = "http://127.0.0.1:" + std::to_string(civet.Port()) + "/" + FileName;
    std::printf("a file of %lld bytes in the host's special folder 7, fetched by curl over 127.0.0.1, %d rounds\n",
        FileBytes, rounds);
    const long long startPeak = StatusKb("VmHWM");
    Side ours{"add-on route temp/...?type=get", {}};
    Side peer{"civetweb static file serving", {}};
    for (int round = 0; round < rounds; ++round) {
        ours.fetches.push_back(Curl(ourUrl, token));
        peer.fetches.push_back(Curl(civetUrl, ""));
    }
    Print(ours);
    Print(peer);
    const double ratio = peer.Best() > 0.0 ? ours.Best() / peer.Best() : 0.0;
    std::printf("ratio of the best rates, ours / civetweb  %6.2f   (goal: at least 1)\n", ratio);
    korvex::bench::SummaryAtLeast(
        "TempStream 200 MB file, best rate of " + std::to_string(rounds) + " rounds", "civetweb static files", ratio, 1.0);
    const long long growthLimitKb = FileBytes / 10 / 1024;
    const Fetch& most = ours.MostGrowth();
    if (most.peakGrowthKb < 0) {
        std::printf("peak RSS of the process %lld kB before the rounds, %lld kB after (the peak cannot be reset here)\n",
            startPeak, StatusKb("VmHWM"));
    } else {
        std::printf("peak RSS while the add-on streams: %lld kB before, %lld kB after, growth %lld kB for a file of "
                    "%lld kB   (goal: below %lld kB)\n",
            most.startKb, most.peakKb, most.peakGrowthKb, FileBytes / 1024, growthLimitKb);
        korvex::bench::SummaryRow("TempStream peak RSS growth while streaming 200 MB (memory)", "a tenth of the file",
            std::to_string(most.peakGrowthKb) + " kB", "< " + std::to_string(growthLimitKb) + " kB",
            most.peakGrowthKb < growthLimitKb);
    }
    if (!ours.Complete() || !peer.Complete()) {
        std::printf("a fetch did not answer 200 with all %lld bytes\n", FileBytes);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRounds;
    try {
        korvex::bench::InProcessTools tools{HostProject::Project()};
        const std::string folder = HostRuntime::SpecialFolderSeven();
        const std::filesystem::path file = std::filesystem::path(folder) / FileName;
        if (folder.empty() || !WriteFile(file)) {
            std::fprintf(stderr, "the file could not be written into the host's folder '%s'\n", folder.c_str());
            return 1;
        }
        const int result = Compare(tools, tools.Token(), folder, rounds);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return result;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
