#pragma once
// Turns a folder of downloaded files into host content. A preparation pass reads
// the package's meta files ("dir.conf", ".download"), fetches and unpacks nested
// packages and processes the folder again when it changed; a metadata pass reads
// drawing units and the worksheet request; then every file goes, by its exact
// (case-sensitive) extension, to a processor of its own. What the host must make
// runs on the main thread through the add-on's messages (CreateParsedDocuments,
// CreateMesh, CreateAttributes, CreateWorksheet); a DXF drawing is posted for
// interactive placement (PlaceDocument).
//
// Promises:
// - Package texts never reach outside the suite's folders: unpacking refuses
//   members outside the folder, a "dir.conf" must name a folder below the objects
//   folder, a ".download" must be a web address, downloads get plain new names.
// - The folder is processed again at most MaxPackageReruns times.
// - Each kind of member is read within its own bound (DrawingImport/PackageBounds.h);
//   a larger member is treated as a file that cannot be read.
// - The processing ends at the thread's stop (MTUtils::StopException) between
//   two files, never inside a file's creation step; what was made stays.
// - The package's metadata is kept while its folder is processed, not after.
// - Per-file failures never stop the folder; an exception of one file replaces
//   the result text with its report.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Config/LocalizedStringCode.h"
#include "Drawing/TACBoundingBox.h"
#include "Drawing/TTextureImageInfo.h"
#include "DrawingImport/MFileProcessor.h"

class ACAttributeCreator;
class AddonBase;
class CACDocumentCreator;
class CDocumentXMLParser;
class CMaterialXMLParser;
class GeoMesh;
class SplitProgressListener;
struct CompositeStruct;
namespace Host {
struct DatabaseInfo;
}

// What kind of content a file was; the folder result ORs them.
enum FileComponent : uint32_t {
    EComponentNone = 0,
    EComponentImage = 1,
    EComponentLibraryPart = 2,
    EComponentDxfDrawing = 4,
    EComponentDrawingDocuments = 8,
    EComponentCatalogue = 16,
    EComponentCadastralFile = 32,
    EComponentTerrainMesh = 64,
    EComponentSettings = 128,
};

// A package may nest packages (a download of a zip of a zip ...); the folder is
// processed again this many times at most.
constexpr int MaxPackageReruns = 8;

class FileProcessor : public MFileProcessor {
public:
    explicit FileProcessor(Addon& owner);
    ~FileProcessor() override;

    TProcessFilesResult ProcessFilesOfDirectory(const std::wstring& folder, bool deleteProcessed,
        MKXProgressListener& listener) override;

    // The creation steps of the add-on's messages: the call's pointers are the
    // parser (or mesh), the result text and the listener; the worksheet's are its
    // name and id, with the trace flag.
    bool CreateParsedDocuments(const CreationCall& call) override;
    bool CreateMesh(const CreationCall& call) override;
    bool CreateAttributes(const CreationCall& call) override;
    bool CreateWorksheet(const CreationCall& call) override;
    // The box of the last placed drawing.
    TACBoundingBox GetBoundingBox() override;
    int PlaceDocument(CACDocument& document) override;

    // Creates every document of the parser; false when there was none or a
    // document failed (other than already existing).
    bool CreateParsedDocuments(CDocumentXMLParser& parser, std::wstring& text, MKXProgressListener* listener);
    // Places a drawing where the person clicks (or at its own coordinates); the
    // host error code. Uses nothing of a processor: the owner may be null.
    static int CreateDocumentStatic(CACDocument& document, AddonBase* owner, TACBoundingBox& box,
        std::vector<TTextureImageInfo>& textures);
    bool CreateMesh(GeoMesh& mesh, std::wstring& text, MKXProgressListener& listener, bool orthoPhotoHint);
    bool CreateAttributes(CMaterialXMLParser& parser, std::wstring& text);
    bool CreateWorksheet(const std::wstring& name, const std::wstring& id, bool trace);
    // Stores the text as the base add-on's module data of that name; the host error code.
    static int StoreModuleData(const std::string& text, const std::wstring& name);

    // One result line: the code's text, the name, and what the error means.
    // APIERR_ATTREXIST counts as success: the error becomes 0. A line already in
    // the text is not added again.
    static void AppendResultLine(LocalizedStringCode code, const std::wstring& name, int& error, std::wstring& text);
    // A fresh document creator; null when it cannot be made.
    static CACDocumentCreator* NewDocumentCreator();

    // The configured textures and objects folders; the first objects-folder call
    // of the process moves the map images from there to the textures folder.
    static std::wstring GetAddonTexturesDir();
    static std::wstring GetAddonObjectsDir();
    // Moves the "layer*.png" and "ortho_*.png" files of the source folder into the
    // target folder; problems go to standard error only.
    static void MoveTextureFiles(const std::wstring& source, const std::wstring& target);
    // Lets the next GetAddonObjectsDir move the map images again (tests).
    static void ForgetTextureMoveForTests();

    // The units value given to drawings written from VFK files.
    double GetDrawingUnits() const { return m_drawingUnits; }
    // Its integer part, saturated to the int range; NaN gives 1.
    static int32_t DrawingUnitsValue(double units);

protected:
    // Deletes a package file (".download", ".zip") that was unpacked or fetched;
    // false when it is still there.
    virtual bool DeletePackageFile(const std::wstring& path);

private:
    // What the files of one folder share.
    struct FolderState {
        // Target of library parts: the objects folder, or its "dir.conf" sub-folder.
        std::wstring objectsFolder;
        bool objectSeen = false;
        bool objectCopied = false;
        // A "dir.conf" named a folder outside the objects folder: no part is copied.
        bool dirConfRefused = false;
    };

    TProcessFilesResult ProcessFolder(const std::wstring& folder, bool deleteProcessed, MKXProgressListener& listener,
        int reruns);
    // The preparation pass; true when the folder changed.
    bool PrepareFolder(const std::wstring& folder, const std::vector<std::wstring>& files, FolderState& state,
        MKXProgressListener& listener);
    void ReadDirConf(const std::wstring& path, FolderState& state);
    std::wstring FetchDownload(const std::wstring& path, const std::wstring& folder, MKXProgressListener& listener);
    void UnpackZip(const std::wstring& path, const std::wstring& folder);
    void ReadMetadata(const std::vector<std::wstring>& files);
    void RequestWorksheet();
    void ProcessFiles(const std::vector<std::wstring>& files, FolderState& state, bool deleteProcessed,
        SplitProgressListener& progress, TProcessFilesResult& result);
    void AddLibrarySummary(const FolderState& state, std::wstring& text);

    int DoProcessFile(const std::wstring& path, bool& ok, FolderState& state, bool deleteProcessed, std::wstring& text,
        MKXProgressListener& listener);
    int Dispatch(const std::wstring& path, bool& ok, FolderState& state, std::wstring& text,
        MKXProgressListener& listener);

    int DoProcessVFK(const std::wstring& path, bool& ok, std::wstring& text, MKXProgressListener& listener);
    bool ConvertVfkToSvg(const std::wstring& path, std::wstring& drawing, SplitProgressListener& listener);
    int DoProcessDocument(const std::wstring& path, bool& ok, std::wstring& text, MKXProgressListener& listener);
    bool ProcessAttributtesXMLFile(const std::wstring& path, std::wstring& text, MKXProgressListener& listener);
    bool ProcessSettingsXMLFile(const std::wstring& path, std::wstring& text);
    int DoProcessDXF(const std::wstring& path, bool& ok, std::wstring& text, MKXProgressListener& listener);
    int DoProcessObject(const std::wstring& path, bool& ok, FolderState& state);
    int DoProcessImage(const std::wstring& path, bool& ok);
    bool DoProcessMapFile(const std::wstring& path, std::wstring& text, MKXProgressListener& listener);
    // Creates the parsed documents on the main thread; ok is its answer.
    bool CreateDocumentsOnMain(CDocumentXMLParser& parser, std::wstring& text, MKXProgressListener& listener);

    // The line of a composite's assignment to the selection.
    static void AppendAssignment(ACAttributeCreator& creator, const CompositeStruct& composite, std::wstring& text);
    // The package's ".metadata" document; an empty one when it had none.
    const TiXmlDocument& Metadata() const;
    // The mesh's base from the package's trace; unchanged without one.
    void PlaceMeshFromTrace(GeoMesh& mesh);
    // The new worksheet's trace of the plan, from the package's trace settings; the host error code.
    static int SetUpTraceReference(const TiXmlElement& trace, const Host::DatabaseInfo& plan,
        const Host::DatabaseInfo& worksheet);

    Addon& m_owner;
    // What the current file created; written by the creation steps, which the
    // processing (on the main thread) runs as it goes.
    TACBoundingBox m_boundingBox;
    // A posted placement runs on the main thread after its folder's processing:
    // it has a box of its own, which never changes what the processing reads.
    std::mutex m_placedMutex;
    TACBoundingBox m_placedBox;
    double m_drawingUnits = 1.0;
    std::vector<TTextureImageInfo> m_textureInfos;
    // Held only while a folder is processed.
    std::unique_ptr<TiXmlDocument> m_metadata;
};
