/*
 * Keeps one shared folder string, which callers replace or copy out under one mutex.
 */
#include "Platform/DllSearchDirectory.h"

#include <mutex>

namespace Platform {

namespace {

std::mutex& Guard()
{
    static std::mutex guard;
    return guard;
}

std::wstring& Value()
{
    static std::wstring value;
    return value;
}

} // namespace

std::wstring DllSearchDirectory::Get()
{
    std::lock_guard lock(Guard());
    // The copy is made before the lock is released.
    return Value();
}

void DllSearchDirectory::Set(const std::wstring& folder)
{
    std::lock_guard lock(Guard());
    Value() = folder;
}

} // namespace Platform
