#include "Platform/CrashReporter.h"

#include <dlfcn.h>

#include <cstdint>
#include <mutex>

#include "Config/KXLogger.h"
#include "Platform/LibraryFiles.h"

namespace Platform {

const char* const kCrashReporterFileName = "Korvex_CrashReporter.dll";
const char* const kCrashReporterVideoEntry = "KorvexCrashReporter_AddVideo";

namespace {

std::string LibraryPath(const std::string& moduleFolder)
{
    std::string path = moduleFolder;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + kCrashReporterFileName;
}

std::mutex g_mutex;
std::string g_triedPath; // the last library tried; a failed one is not tried again
CrashReporterVideoFunction g_video = nullptr;

} // namespace

bool RequestCrashReportVideo(const std::string& moduleFolder)
{
    // Only an absolute path: the library is never looked for along the library
    // search path, where another file of that name could be picked up.
    if (moduleFolder.empty() || moduleFolder.front() != '/')
        return false;
    CrashReporterVideoFunction video = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        std::string path = LibraryPath(moduleFolder);
        if (path != g_triedPath) {
            g_triedPath = path;
            g_video = nullptr;
            std::string reason;
            if (void* library = OpenLibrary(path, RTLD_NOW | RTLD_LOCAL, reason)) {
                g_video = reinterpret_cast<CrashReporterVideoFunction>(dlsym(library, kCrashReporterVideoEntry));
                if (g_video == nullptr)
                    dlclose(library);
            }
            if (g_video == nullptr)
                KX_LOG(true, "Crash reporter {0} is not available; no video is recorded", path);
        }
        video = g_video;
    }
    if (video == nullptr)
        return false;
    const int32_t frameSize[2] = {0, 800};
    video(8, 10000, 300, frameSize, nullptr);
    return true;
}

bool IsCrashReporterLoaded(const std::string& moduleFolder)
{
    std::string reason;
    void* library = OpenLibrary(LibraryPath(moduleFolder), RTLD_NOW | RTLD_NOLOAD, reason);
    if (library == nullptr)
        return false;
    dlclose(library);
    return true;
}

} // namespace Platform
