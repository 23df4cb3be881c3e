#pragma once
// What the add-on object needs of the drawing import: processing a downloaded
// folder, the main-thread creation steps the processor hands back to it, placing
// a read drawing, the box of what was made, and the add-on's library folders.
// The add-on makes its processor with CreateFileProcessor: the drawing import's
// FileProcessor unless a test installed another (SetFileProcessorFactory).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Drawing/TACBoundingBox.h"

class Addon;
class CACDocument;
class MKXProgressListener;

// What processing a folder produced.
struct TProcessFilesResult {
    // Result lines for the user, each ending in a line feed.
    std::wstring text;
    // OR of the component codes (FileComponent) of the files processed successfully.
    uint32_t components = 0;
    // Union of what was created, file by file.
    TACBoundingBox boundingBox;
    // The folder had files and every one was processed successfully.
    bool allOk = false;
    // A drawing waits for its interactive placement.
    bool placementPending = false;
};

// The arguments of a creation step, as the processor passed them; what each
// pointer is belongs to the step (see FileProcessor).
struct CreationCall {
    void* first = nullptr;
    void* second = nullptr;
    void* third = nullptr;
    bool flag = false;
};

class MFileProcessor {
public:
    virtual ~MFileProcessor() = default;
    // May throw KXException (a package that cannot be prepared).
    virtual TProcessFilesResult ProcessFilesOfDirectory(const std::wstring& folder, bool deleteProcessed,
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

using FileProcessorFactory = std::function<std::unique_ptr<MFileProcessor>(Addon& addon)>;
// An empty factory restores the drawing import's own processor.
void SetFileProcessorFactory(FileProcessorFactory factory);
std::unique_ptr<MFileProcessor> CreateFileProcessor(Addon& addon);

void SetLibraryFolders(LibraryFolders* folders);
// The folders installed last, else the drawing import's own: the configured
// textures and objects folders, connected through the host's library list.
LibraryFolders* GetLibraryFolders();
