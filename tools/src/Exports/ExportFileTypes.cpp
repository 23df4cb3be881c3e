/*
 * Builds the file types for the export dialogs and supplies the content checks they are registered
 * with. The first accessor call creates one shared Types object, and later calls read the manager
 * and ids from it. The content checks look at a file's first bytes, not its extension.
 */
#include "Exports/ExportFileTypes.h"

#include <cstdio>

#include "Config/LocalizationManager.h"
#include "IO/Location.h"
#include "Platform/FileAccess.h"

namespace {

constexpr GSType kCreator = FourCharCode("GSAC");
constexpr const char* kThermiqTag = "'BrakenfeldInsulation-Thermiq";
constexpr const char* kIfcHeader = "ISO-10303-21;";

// Up to `count` bytes from the start of the file; empty when it cannot be read.
std::string FirstBytes(const IO::Location& file, std::size_t count)
{
    FILE* in = Platform::OpenRegularStream(file.ToUtf8Path(), "rb");
    if (in == nullptr)
        return {};
    std::string bytes(count, '\0');
    // Shrinks the buffer to what was really read, so a short file gives a short string without
    // zero padding.
    bytes.resize(std::fread(bytes.data(), 1, count, in));
    std::fclose(in);
    return bytes;
}

struct Types {
    FTM::FileTypeManager manager{"KorvexTools"};
    FTM::TypeID thermiq = -1;
    FTM::TypeID ifc = -1;
    FTM::TypeID all = -1;

    Types()
    {
        thermiq = manager.AddType({LocalizationManager::Get(LocalizedStringCode::STR_THERMIQ_FILE),
                                      ExportFileTypes::kThermiqExtension, kCreator, ExportFileTypes::kThermiqTypeCode,
                                      ExportFileTypes::kIcon, &ExportFileTypes::IsThermiqFile},
            manager.AddGroup("Thermiq"));
        ifc = manager.AddType({LocalizationManager::Get(LocalizedStringCode::STR_IFC_FILE), "ifc", kCreator,
                                  FourCharCode("IFC "), ExportFileTypes::kIcon, &ExportFileTypes::IsIfcFile},
            manager.AddGroup("Ifc"));
        all = manager.AddType({LocalizationManager::Get(LocalizedStringCode::STR_ALL_FILES), "*", kCreator,
                                  FourCharCode("****"), 0, &ExportFileTypes::IsAnyFile},
            manager.AddGroup("All"));
    }
};

// Types are registered once, so their localised names stay as they were at the first call.
const Types& TheTypes()
{
    static const Types types;
    return types;
}

} // namespace

const FTM::FileTypeManager& ExportFileTypes::Manager()
{
    return TheTypes().manager;
}

FTM::TypeID ExportFileTypes::Thermiq()
{
    return TheTypes().thermiq;
}

FTM::TypeID ExportFileTypes::Ifc()
{
    return TheTypes().ifc;
}

FTM::TypeID ExportFileTypes::All()
{
    return TheTypes().all;
}

bool ExportFileTypes::IsThermiqFile(const IO::Location& file)
{
    // The 29-character tag has to lie wholly inside the window, so with 512 bytes it can start at
    // offset 483 at the latest.
    return FirstBytes(file, kThermiqTagWindow).find(kThermiqTag) != std::string::npos;
}

bool ExportFileTypes::IsIfcFile(const IO::Location& file)
{
    // 13 is the length of kIfcHeader. A shorter file, or one with a blank or byte order mark in
    // front, compares unequal.
    return FirstBytes(file, 13) == kIfcHeader;
}

bool ExportFileTypes::IsAnyFile(const IO::Location&)
{
    return true;
}
