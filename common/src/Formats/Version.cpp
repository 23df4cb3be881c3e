/*
 * Answers version queries from values compiled in here. The wide strings are separate literals
 * that repeat the version numbers and the revision, so a change to either must be made in both
 * places.
 */
#include "Formats/Version.h"

namespace {

constexpr int32_t kMajor = 2;
constexpr int32_t kMinor = 6;
constexpr int32_t kBuild = 5855;
constexpr const char* kAssemblyDate = "01.07.2026";

} // namespace

KXVersion Version::GetVersion()
{
    return KXVersion(kMajor, kMinor, kBuild, kAssemblyDate);
}

KXVersion Version::GetVersionStandalone()
{
    return KXVersion(kMajor, kMinor, 0, kAssemblyDate);
}

const wchar_t* Version::GetVersionW()
{
    return L"2.6.5855";
}

const char* Version::GetRevision()
{
    return "033f1731682591e7c8620c1500249161da731496";
}

const wchar_t* Version::GetRevisionW()
{
    return L"033f1731682591e7c8620c1500249161da731496";
}
