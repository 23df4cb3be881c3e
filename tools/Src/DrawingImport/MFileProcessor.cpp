/*
 * Keeps the processor factory and the library folders, and makes processors on request.
 */
#include "DrawingImport/MFileProcessor.h"

#include "DrawingImport/FileProcessor.h"

namespace {

FileProcessorFactory& Factory()
{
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
    // An installed factory takes precedence; without one a FileProcessor is made.
    if (Factory())
        return Factory()(addon);
    return std::make_unique<FileProcessor>(addon);
}

void SetLibraryFolders(LibraryFolders* folders)
{
    // Only the pointer is kept, so the folders must outlive their use here.
    g_libraryFolders = folders;
}

LibraryFolders* GetLibraryFolders()
{
    return g_libraryFolders;
}
