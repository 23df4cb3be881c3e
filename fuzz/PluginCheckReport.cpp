// Fuzz target: the report of the plug-in check program as the library reads it
// (PluginLibraryCheck::ReadReport). The first byte says whether the program
// ended cleanly; the rest is its output. Only a clean end after the library
// loaded and the last step counts as done, and a revision read is the text the
// hexadecimal digits of its line spell.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Plugins/PluginLibraryCheck.h"

namespace {

// Whether the output holds the line exactly, ended by a line end.
bool HoldsLine(const std::string& output, const std::string& line)
{
    return output.rfind(line + "\n", 0) == 0 || output.find("\n" + line + "\n") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool exitedCleanly = (data[0] & 1) != 0;
    const std::string output(reinterpret_cast<const char*>(data) + 1, size - 1);
    const PluginLibraryCheck::Report report = PluginLibraryCheck::ReadReport(output, exitedCleanly);
    if (report.stop == PluginLibraryCheck::Stop::Done &&
        (!exitedCleanly || !HoldsLine(output, "loaded") || !HoldsLine(output, "end")))
        __builtin_trap();
    if (report.hasRevision) {
        std::string hex;
        for (unsigned char c : report.revision) {
            hex += "0123456789abcdef"[c >> 4];
            hex += "0123456789abcdef"[c & 0xF];
        }
        // Upper- and lower-case digits both read: compare without case.
        std::string lowered = output;
        for (char& c : lowered)
            if (c >= 'A' && c <= 'F')
                c = static_cast<char>(c - 'A' + 'a');
        if (!HoldsLine(lowered, "revision " + hex))
            __builtin_trap();
    }
    return 0;
}
