// A plug-in library of the tests, built in several forms: its version
// (FIXTURE_MAJOR, FIXTURE_MINOR, FIXTURE_BUILD) when FIXTURE_HAS_VERSION is
// defined, its revision when FIXTURE_REVISION is, and no ExecutePlugin when
// FIXTURE_NO_EXECUTE is. Broken forms: PluginVersion writes through a null
// pointer (FIXTURE_VERSION_FAULTS) or never returns (FIXTURE_VERSION_HANGS),
// or loading the library faults (FIXTURE_LOAD_FAULTS) or never ends
// (FIXTURE_LOAD_HANGS).
//
// ExecutePlugin prints "console of <version>" and answers {"version":"<version>"};
// a request holding "require130" is answered with null (not up to date) by every
// version but 1.3.0.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#define FIXTURE_TEXT2(x) #x
#define FIXTURE_TEXT(x) FIXTURE_TEXT2(x)

namespace {
#ifdef FIXTURE_HAS_VERSION
const char* const kVersion = FIXTURE_TEXT(FIXTURE_MAJOR) "." FIXTURE_TEXT(FIXTURE_MINOR) "." FIXTURE_TEXT(FIXTURE_BUILD);
#else
const char* const kVersion = "none";
#endif
} // namespace

extern "C" {

#ifndef FIXTURE_NO_EXECUTE
__attribute__((visibility("default"))) const char* ExecutePlugin(const char* request)
{
    static thread_local std::string answer;
    if (std::strstr(request, "require130") && std::strcmp(kVersion, "1.3.0") != 0)
        return nullptr;
    std::printf("console of %s\n", kVersion);
    answer = std::string("{\"version\":\"") + kVersion + "\"}";
    return answer.c_str();
}
#else
__attribute__((visibility("default"))) int NotAPlugin()
{
    return 0;
}
#endif

#ifdef FIXTURE_HAS_VERSION
// A real fault, not a sanitizer's report of one.
__attribute__((visibility("default"), no_sanitize("undefined"))) void PluginVersion(int32_t* major, int32_t* minor,
    int32_t* build)
{
#ifdef FIXTURE_VERSION_FAULTS
    volatile int32_t* volatile nowhere = nullptr;
    *nowhere = FIXTURE_MAJOR;
#elif defined(FIXTURE_VERSION_HANGS)
    for (;;)
        pause();
#endif
    *major = FIXTURE_MAJOR;
    *minor = FIXTURE_MINOR;
    *build = FIXTURE_BUILD;
}
#endif

#ifdef FIXTURE_LOAD_FAULTS
__attribute__((constructor, no_sanitize("undefined"))) static void FaultWhileLoading()
{
    volatile int32_t* volatile nowhere = nullptr;
    *nowhere = 1;
}
#endif

#ifdef FIXTURE_LOAD_HANGS
__attribute__((constructor)) static void HangWhileLoading()
{
    for (;;)
        pause();
}
#endif

#ifdef FIXTURE_REVISION
__attribute__((visibility("default"))) const char* PluginRevision()
{
    return FIXTURE_TEXT(FIXTURE_REVISION);
}
#endif
}
