// Fuzz target: catalogue bytes through the catalogue reader and the attribute
// creator, in the order a catalogue run takes (fills, surface materials, building
// materials, profiles, composites, then the assignment to the selection), into a
// project of the host stand-in in this process. The host's calls are reached
// through the binding as an add-on reaches them; add-on commands and their
// parameter lists (the base add-on's user data) answer that they are not there. Every record must
// be made, re-used or refused without a crash, a leak or an endless retry.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Addon/CKXDummyProgressListener.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Catalogue/CMaterialXMLParser.h"
#include "CatalogueAttributes/ACAttributeCreator.h"
#include "CatalogueAttributes/CatalogueRun.h"
#include "Diagnostics/exceptions.h"
#include "support/InProcessHost.h"

namespace {

std::filesystem::path CatalogueFile()
{
    return std::filesystem::temp_directory_path() / ("korvex-fuzz-catalogue-" + std::to_string(::getpid()) + ".xml");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (FuzzHost::TheHost(), FuzzHost::Install(), true);
    (void)ready;
    const std::filesystem::path file = CatalogueFile();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CMaterialXMLParser catalogue;
    CKXDummyProgressListener progress;
    const bool read = catalogue.Parse(file.wstring(), progress) != nullptr;
    std::filesystem::remove(file);
    if (!read)
        return 0;
    FuzzHost::NewProjectForInput();
    // Twice: the second run meets everything the first one made.
    for (int run = 0; run < 2; ++run) {
        ACAttributeCreator creator;
        std::wstring report;
        try {
            RunCatalogue(creator, catalogue, report);
        } catch (const KXException&) {
        }
    }
    return 0;
}
