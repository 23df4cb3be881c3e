/*
 * Reads the code page name from the environment and keeps, under one mutex, iconv's answer for
 * each name asked about and the flag that limits the warning to a single line.
 */
#include "Platform/AnsiCodePageVariable.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>

#include "Platform/IconvConverter.h"

namespace Platform {

std::string AnsiCodePageVariable()
{
    const char* value = std::getenv("KORVEX_ANSI_CODEPAGE");
    return value != nullptr ? value : "";
}

bool AnsiCodePageVariableUsable(const std::string& iconvName, const std::string& fallback)
{
    // Every conversion of code page 0 asks, so the answer per name is kept.
    static std::mutex mutex;
    static std::map<std::string, bool> known;
    static bool reported = false;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = known.find(iconvName);
    if (found == known.end()) {
        // Both directions must open, because text is converted to and from the code page.
        const bool usable = IconvHandle("UTF-8", iconvName).IsOpen() && IconvHandle(iconvName, "UTF-8").IsOpen();
        found = known.emplace(iconvName, usable).first;
    }
    // The flag is shared by all names, so a second unusable name is refused silently.
    if (!found->second && !reported) {
        reported = true;
        std::cerr << "korvex: KORVEX_ANSI_CODEPAGE=" << AnsiCodePageVariable()
                  << " names no code page known here; it is ignored and " << fallback << " is used\n";
    }
    return found->second;
}

} // namespace Platform
