// The file processor's per-extension processors and the suite's folders.
#include <atomic>
#include <iostream>

#include <tinyxml.h>

#include "Addon.h"
#include "Addon/SplitProgressListener.h"
#include "Catalogue/CMaterialXMLParser.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "DXF/DXFReader.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACGroup.h"
#include "Drawing/CACGroupEnd.h"
#include "Drawing/CDocumentXMLParser.h"
#include "Drawing/VfkMapData.h"
#include "Drawing/VfkParser.h"
#include "Drawing/VfkSvgWriter.h"
#include "DrawingImport/FileProcessor.h"
#include "DrawingImport/PackageBounds.h"
#include "Formats/CXMLParser.h"
#include "Ifc/GeoMesh.h"
#include "Library/utils.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

namespace {

// The map images move once per process, whatever the outcome.
std::atomic<bool> g_texturesMoved{false};

void ReportMoveProblem(const std::wstring& text)
{
    std::cerr << CUtils::WstringToStringUTF8(text) << std::endl;
}

// "layer*.png" and "ortho_*.png", the extension exactly so.
bool IsMapImage(const std::wstring& name)
{
    // Searching backwards from position 0 can match only at the start, which makes each call a
    // prefix test.
    const bool prefixed = name.rfind(L"layer", 0) == 0 || name.rfind(L"ortho_", 0) == 0;
    // Only the part from the last dot counts: "layer.1.png" passes, while "layer1.png.bak" and
    // "layer1.PNG" do not.
    const std::size_t dot = name.rfind(L'.');
    return prefixed && dot != std::wstring::npos && name.compare(dot, std::wstring::npos, L".png") == 0;
}

// Whether a document of the drawing draws anything: a cadastral map without
// content still becomes a drawing, of layer groups with nothing in them.
bool DrawsAnything(const CDocumentXMLParser& parser)
{
    // An element counts as drawn when it has no pattern and is neither the start nor the end of a
    // group. One such element in one document is enough.
    for (const CACDocument* document : parser.GetDocuments())
        for (const CACDocumentElement* element : document->elements)
            if (element->GetPattern() == nullptr && dynamic_cast<const CACGroup*>(element) == nullptr
                && dynamic_cast<const CACGroupEnd*>(element) == nullptr)
                return true;
    return false;
}

} // namespace

// The VFK file is converted to an SVG file beside it, which is then parsed and created like a
// drawing. The code tells how far it came: EComponentDrawingDocuments once creation was tried,
// whatever its answer, and EComponentCadastralFile when conversion failed or the map was empty.
int FileProcessor::DoProcessVFK(const std::wstring& path, bool& ok, std::wstring& text, MKXProgressListener& listener)
{
    SplitProgressListener split(listener, 3, 0, 1);
    std::wstring drawing;
    ok = ConvertVfkToSvg(path, drawing, split);
    if (ok) {
        split.BeginNextStep(1);
        CDocumentXMLParser parser;
        parser.Parse(drawing, &split);
        if (DrawsAnything(parser)) {
            split.BeginNextStep(1);
            ok = CreateDocumentsOnMain(parser, text, split);
            return EComponentDrawingDocuments;
        }
    }
    // Needed for the empty map, where the conversion has already set `ok` to true. No text is
    // added in either case.
    ok = false;
    return EComponentCadastralFile;
}

bool FileProcessor::ConvertVfkToSvg(const std::wstring& path, std::wstring& drawing, SplitProgressListener& listener)
{
    VfkMapData map;
    if (!PackageBounds::Fits(path, PackageBounds::VfkBytes, "FileProcessor::DoProcessVFK")
        || !VfkParser::Parse(path, map, &listener))
        return false;
    // Only the extension changes, so "map.vfk" becomes "map.svg" in the same folder. The file list
    // was made earlier, so a newly written drawing does not come up as a file of its own in this
    // pass.
    drawing = path.substr(0, path.rfind(L'.')) + L".svg";
    return VfkSvgWriter::Write(map, drawing, DrawingUnitsValue(m_drawingUnits), false, 0.0, 0.0);
}

// The extension does not tell what an XML or SVG file holds, so three readers are tried in turn:
// attributes, project settings, drawing documents. If none accepts the file, `ok` is false.
int FileProcessor::DoProcessDocument(const std::wstring& path, bool& ok, std::wstring& text,
    MKXProgressListener& listener)
{
    constexpr const char* kFunction = "FileProcessor::DoProcessDocument";
    SplitProgressListener split(listener, 2, 0, 1);
    int code = EComponentCatalogue;
    // The messages are collected apart from `text`, which may already hold lines of earlier files
    // and would spoil the emptiness test below.
    std::wstring local;
    ok = ProcessAttributtesXMLFile(path, local, split);
    // Failure without a message means that the file was readable but held no attributes, so the
    // next reader may try. A message means that reading or creation already reported a problem,
    // and the other readers are skipped.
    if (!ok && local.empty()) {
        KX_LOG_AS(false, kFunction, "-- file not processed as attributes");
        ok = ProcessSettingsXMLFile(path, local);
        code = EComponentSettings;
        if (!ok) {
            KX_LOG_AS(false, kFunction, "-- file not processed as settings");
            SplitProgressListener second(split, 2, 0, 1);
            CDocumentXMLParser parser;
            parser.Parse(path, &second);
            // The code changes only when there are documents to create; a file without any keeps
            // the settings code and `ok` false.
            if (!parser.GetDocuments().empty()) {
                KX_LOG_AS(false, kFunction, "Gonna Call CreateParsedDocuments for Cadastral Map");
                ok = CreateDocumentsOnMain(parser, local, second);
                code = EComponentDrawingDocuments;
            }
        }
    }
    text += local;
    return code;
}

bool FileProcessor::CreateDocumentsOnMain(CDocumentXMLParser& parser, std::wstring& text,
    MKXProgressListener& listener)
{
    MKXProgressListener* progress = &listener;
    return m_owner.CreateParsedDocumentsInMainThread(&parser, &text, progress);
}

bool FileProcessor::ProcessAttributtesXMLFile(const std::wstring& path, std::wstring& text,
    MKXProgressListener& listener)
{
    constexpr const char* kFunction = "FileProcessor::ProcessAttributtesXMLFile";
    SplitProgressListener split(listener, 2, 0, 1);
    CMaterialXMLParser parser;
    // A file over its kind's bound is read by none of the three readers: it fails here, as an unreadable one.
    const std::size_t bound = path.ends_with(L".svg") ? PackageBounds::SvgBytes : PackageBounds::XmlBytes;
    if (!PackageBounds::XmlFits(path, bound, kFunction) || parser.Parse(path, split) == nullptr) {
        KX_LOG_AS(true, kFunction, "FileProcessor::ProcessAttributtesXMLFile failed to parse source file: {0}", path);
        // The localized message has a "{0}" placeholder that takes the path. Because this text is
        // not empty, DoProcessDocument stops after this reader.
        std::wstring line = LocalizationManager::GetW(LocalizedStringCode::STR_PROCESSING_FILE_ERROR);
        CUtils::ReplaceAllSubstrings(line, L"{0}", path);
        text += line;
        return false;
    }
    // Returning without touching `text` is the signal that the file is not an attribute file and
    // may be tried as something else.
    if (!parser.HasData())
        return false;
    split.BeginNextStep(1);
    return m_owner.CreateAttributesInMainThread(&parser, &text, &split);
}

// Adds no message when the root element "Settings" is absent, so that the caller can go on to the
// drawing parser.
bool FileProcessor::ProcessSettingsXMLFile(const std::wstring& path, std::wstring&)
{
    CXMLParser parser;
    const TiXmlDocument* document = parser.Parse(path);
    const TiXmlElement* settings = document == nullptr ? nullptr : document->FirstChildElement("Settings");
    if (settings == nullptr)
        return false;
    // The project settings live in the host: they are read and written back on its main thread.
    return m_owner.RunInMainThread([settings]() {
        // `settings` points into the document that the local parser owns, so this body has to
        // finish before ProcessSettingsXMLFile returns.
        ProjectSettings project;
        project().SetProperties(*settings);
    });
}

int FileProcessor::DoProcessDXF(const std::wstring& path, bool& ok, std::wstring&, MKXProgressListener& listener)
{
    // Held by a unique_ptr while reading, so that a file over its bound or a failed read frees the
    // document on return.
    auto document = std::make_unique<CACDocument>(path);
    CDXFReader reader;
    if (!PackageBounds::Fits(path, PackageBounds::DxfBytes, "FileProcessor::DoProcessDXF")
        || reader.ReadDxfToDocument(path, *document, &listener) != kDxfRead) {
        KX_LOG_AS(true, "FileProcessor::DoProcessDXF", "Failed read DXF file to ACDocument: {0}", path);
        ok = false;
        return EComponentNone;
    }
    // Ownership leaves this method with release(), and nothing here may use the document
    // afterwards. `ok` stays true although nothing is placed yet, which ProcessFiles reports as a
    // pending placement.
    m_owner.PlaceDocumentLater(document.release());
    return EComponentDxfDrawing;
}

int FileProcessor::DoProcessObject(const std::wstring& path, bool& ok, FolderState& state)
{
    constexpr const char* kFunction = "FileProcessor::DoProcessObject";
    // Set before the copy is tried, so that AddLibrarySummary writes its line even when every copy
    // fails.
    state.objectSeen = true;
    // After a refused "dir.conf" the copy is not attempted at all: objectsFolder may still name a
    // usable folder, but not the one the package asked for.
    ok = !state.dirConfRefused && CUtils::CopyFileToPath(path, state.objectsFolder);
    if (ok) {
        state.objectCopied = true;
        KX_LOG_AS(false, kFunction, "Copied file: {0}, to: {1}", path, state.objectsFolder);
    } else {
        KX_LOG_AS(true, kFunction, "Failed to copy file: {0}, to: {1}", path, state.objectsFolder);
    }
    return EComponentLibraryPart;
}

// Copying is all that happens to an image. A failure goes to the log and, through `ok`, to the
// folder's result flag, but adds no text.
int FileProcessor::DoProcessImage(const std::wstring& path, bool& ok)
{
    constexpr const char* kFunction = "FileProcessor::DoProcessImage";
    const std::wstring textures = GetAddonTexturesDir();
    ok = CUtils::CopyFileToPath(path, textures);
    if (ok)
        KX_LOG_AS(false, kFunction, "Copied file: {0}, to: {1}", path, textures);
    else
        KX_LOG_AS(true, kFunction, "Failed to copy file: {0}, to: {1}", path, textures);
    return EComponentImage;
}

bool FileProcessor::DoProcessMapFile(const std::wstring& path, std::wstring& text, MKXProgressListener& listener)
{
    constexpr const char* kFunction = "FileProcessor::DoProcessMapFile";
    GeoMesh mesh;
    // The checks run from cheap to costly: the size bound before the file is loaded, and the
    // validity of the mesh only after a load that returned 0. A failure here adds nothing to
    // `text`.
    if (!PackageBounds::Fits(path, PackageBounds::TerrainTextBytes, kFunction) || mesh.LoadFromFile(path, false) != 0
        || !mesh.IsValid())
        return false;
    MKXProgressListener* progress = &listener;
    const bool created = m_owner.CreateMeshInMainThread(&mesh, &text, progress, true);
    if (created)
        KX_LOG_AS(false, kFunction, "Processed map file: {0}", path);
    else
        KX_LOG_AS(true, kFunction, "Failed to process map file: {0}", path);
    return created;
}

std::wstring FileProcessor::GetAddonTexturesDir()
{
    Config config;
    return config().GetTexturesDir();
}

std::wstring FileProcessor::GetAddonObjectsDir()
{
    Config config;
    const std::wstring objects = config().GetObjectsDir();
    // exchange() sets the flag and returns its old value in one step, so of several threads only
    // one starts the move. The flag is set before the move, so a failed move is not tried again.
    // Another caller may get the folder back while the move is still running.
    if (!g_texturesMoved.exchange(true))
        MoveTextureFiles(objects, GetAddonTexturesDir());
    return objects;
}

void FileProcessor::ForgetTextureMoveForTests()
{
    g_texturesMoved = false;
}

void FileProcessor::MoveTextureFiles(const std::wstring& source, const std::wstring& target)
{
    std::vector<std::wstring> files;
    CUtils::GetFilesInDirectory(files, source);
    // A folder without files is reported as a problem too, but only on standard error; the caller
    // goes on as usual.
    if (files.empty()) {
        ReportMoveProblem(L"No files found in directory: " + source);
        return;
    }
    for (const std::wstring& file : files) {
        const std::wstring name = CUtils::GetFileNameFromPath(file);
        if (!IsMapImage(name))
            continue;
        const std::wstring moved = target + CUtils::GetPathSeparatorW() + name;
        // Each file is copied, looked for at the target and only then deleted at the source, so a
        // failure at any step leaves the original in place. Problems with one file do not stop the
        // others.
        if (!CUtils::CopyFileKX(file, moved, false)) {
            ReportMoveProblem(L"Failed to copy file: " + file + L" to " + moved);
            continue;
        }
        if (!CUtils::FileExists(moved)) {
            ReportMoveProblem(L"File not found in destination after copy: " + moved);
            continue;
        }
        // If this fails, the image exists in both folders.
        if (!CUtils::DeleteFileKX(file))
            ReportMoveProblem(L"Failed to delete original file: " + file);
    }
}
