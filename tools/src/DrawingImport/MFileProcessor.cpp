/*
 * Holds two replaceable process-wide settings, the processor factory and the library folders, each
 * with a built-in fallback for as long as nothing is installed.
 */
#include "DrawingImport/MFileProcessor.h"

#include "DocumentCreator/LibraryConnection.h"
#include "DrawingImport/FileProcessor.h"

namespace {

// The add-on's own folders, connected as the terrain meshes connect theirs.
class AddonLibraryFolders : public LibraryFolders {
public:
    std::wstring GetAddonTexturesDir() override { return FileProcessor::GetAddonTexturesDir(); }
    std::wstring GetAddonObjectsDir() override { return FileProcessor::GetAddonObjectsDir(); }
    void ConnectLibraryFolders(const std::vector<std::wstring>& folders, const std::vector<std::wstring>& names,
        bool always) override
    {
        ConnectLibraries(folders, names, always);
    }
};

FileProcessorFactory& Factory()
{
    // Built on first use, so a factory installed during another file's static initialisation finds
    // the object ready.
    static FileProcessorFactory factory;
    return factory;
}

LibraryFolders* g_libraryFolders = nullptr;

} // namespace

void SetFileProcessorFactory(FileProcessorFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<MFileProcessor> CreateFileProcessor(Addon& addon)
{
    if (Factory())
        return Factory()(addon);
    return std::make_unique<FileProcessor>(addon);
}

void SetLibraryFolders(LibraryFolders* folders)
{
    // Only the pointer is kept: the object must outlive its use here, and installing null brings
    // back the built-in folders.
    g_libraryFolders = folders;
}

LibraryFolders* GetLibraryFolders()
{
    static AddonLibraryFolders own;
    return g_libraryFolders != nullptr ? g_libraryFolders : &own;
}
