// A stand-in for the crash-reporter library in tests: each video request is
// appended as one line to the file that KORVEX_TEST_CRASH_REPORTER_RECORD names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int KorvexCrashReporter_AddVideo(int flags, int durationMs,
    int frameIntervalMs, const int32_t* frameSize, void* owner)
{
    const char* record = std::getenv("KORVEX_TEST_CRASH_REPORTER_RECORD");
    if (record == nullptr)
        return 0;
    if (FILE* file = std::fopen(record, "a")) {
        std::fprintf(file, "%d %d %d %d %d %s\n", flags, durationMs, frameIntervalMs,
            frameSize != nullptr ? frameSize[0] : -1, frameSize != nullptr ? frameSize[1] : -1,
            owner != nullptr ? "owner" : "null");
        std::fclose(file);
    }
    return 0;
}
