#pragma once
// What the add-on object needs of the drawing import: processing a downloaded
// folder, the main-thread creation steps the processor hands back to it, placing
// a read drawing, the box of what was made, and the add-on's library folders.
// The drawing import provides the implementation; until it is installed
// (SetFileProcessorFactory) the add-on has no processor and these steps fail.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Drawing/TACBoundingBox.h"

class Addon;
class CACDocument;
class MKXProgressListener;

// What processing a folder produced.
struct ProcessResult {
    std::wstring text;
    // Bits 0 and 6: textures changed; bit 1: objects changed.
    unsigned changeFlags = 0;
    TACBoundingBox box;
    bool success = false;
};

// The arguments of a creation step, as the processor passed them.
struct CreationCall {
    void* first = nullptr;
    void* second = nullptr;
    void* third = nullptr;
    bool flag = false;
};

class FileProcessor {
public:
    virtual ~FileProcessor() = default;
    virtual void ProcessFilesOfDirectory(ProcessResult& result, const std::wstring& folder, bool flag,
        MKXProgressListener& listener) = 0;
    virtual bool CreateParsedDocuments(const CreationCall& call) = 0;
    virtual bool CreateMesh(const CreationCall& call) = 0;
    virtual bool CreateAttributes(const CreationCall& call) = 0;
    virtual bool CreateWorksheet(const CreationCall& call) = 0;
    virtual TACBoundingBox GetBoundingBox() = 0;
    // Places the document; 0 on success.
    virtual int PlaceDocument(CACDocument& document) = 0;
};

// The add-on's textures and objects folders and connecting them as host libraries.
class LibraryFolders {
public:
    virtual ~LibraryFolders() = default;
    virtual std::wstring GetAddonTexturesDir() = 0;
    virtual std::wstring GetAddonObjectsDir() = 0;
    virtual void ConnectLibraryFolders(const std::vector<std::wstring>& folders, const std::vector<std::wstring>& names,
        bool always) = 0;
};

using FileProcessorFactory = std::function<std::unique_ptr<FileProcessor>(Addon& addon)>;
void SetFileProcessorFactory(FileProcessorFactory factory);
std::unique_ptr<FileProcessor> CreateFileProcessor(Addon& addon);

void SetLibraryFolders(LibraryFolders* folders);
// Null until the drawing import installs them.
LibraryFolders* GetLibraryFolders();
