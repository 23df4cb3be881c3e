// A project in its JSON form, as korvex-host reads a project file: the loader
// answers a project or an error without crashing, throwing or running away on deep
// nesting, and a project it accepts dumps to a text that loads to the same dump.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Project/ProjectJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const HostProject::ProjectLoad load = HostProject::LoadProject(std::string(reinterpret_cast<const char*>(data), size));
    if (!load.project) {
        if (load.error.empty())
            std::abort();
        return 0;
    }
    const std::string dump = HostProject::DumpProjectText(*load.project);
    const HostProject::ProjectLoad again = HostProject::LoadProject(dump);
    if (!again.project || HostProject::DumpProjectText(*again.project) != dump)
        std::abort();
    return 0;
}
