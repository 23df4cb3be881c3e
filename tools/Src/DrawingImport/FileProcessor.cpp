/*
 * Keeps the installed processor factory and the library folders for the add-on to fetch.
 */
#include "DrawingImport/FileProcessor.h"

namespace {

FileProcessorFactory& Factory()
{
    static FileProcessorFactory factory;
    return factory;
}

// Not owned: the installer must keep the object alive while it is set.
LibraryFolders* g_libraryFolders = nullptr;

} // namespace

void SetFileProcessorFactory(FileProcessorFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<FileProcessor> CreateFileProcessor(Addon& addon)
{
    // Null without a factory, so callers must check.
    return Factory() ? Factory()(addon) : nullptr;
}

void SetLibraryFolders(LibraryFolders* folders)
{
    g_libraryFolders = folders;
}

LibraryFolders* GetLibraryFolders()
{
    return g_libraryFolders;
}
