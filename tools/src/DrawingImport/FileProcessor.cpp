// The folder walk of the file processor: preparation, metadata and processing
// passes, the dispatch by extension and the result lines.
#include "DrawingImport/FileProcessor.h"

#include <cmath>
#include <exception>
#include <limits>

#include "Addon.h"
#include "Addon/AddonWaits.h"
#include "Addon/CKXDummyProgressListener.h"
#include "Addon/SplitProgressListener.h"
#include "Api/ErrorCodes.h"
#include "Binding/OwnResources.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Drawing/CDocumentXMLParser.h"
#include "DrawingImport/PackageBounds.h"
#include "DrawingImport/PackageChecks.h"
#include "DrawingImport/WorksheetMetadata.h"
#include "Formats/CXMLParser.h"
#include "Library/utils.h"
#include "MTUtils/StopException.h"
#include "MTUtils/StopRequest.h"
#include "Network/HTTPConnector.h"
#include "Network/URI.h"

namespace {

// A package folder goes through passes in a fixed order: nested packages are fetched and unpacked,
// then drawing units and the worksheet request are read, and only then is each file handed to its
// processor. A pass that changed the folder gives up its own file list and starts over, so
// processing works on a listing that preparation left alone. FolderState carries what the files of
// one pass share, while m_metadata and m_drawingUnits carry what the metadata pass found to the
// processors. Each file's outcome is folded into one TProcessFilesResult as a component bit, a
// success flag, text and a bounding box.
constexpr const char* kProcessFolder = "FileProcessor::ProcessFilesOfDirectory";
constexpr const char* kProcessFile = "FileProcessor::DoProcessFile";

// Progress units of one file of the processing pass.
constexpr int32_t kFileUnits = 40;

// Whether the path ends in the suffix and has at least `minimum` characters.
bool EndsWith(const std::wstring& path, const wchar_t* suffix, std::size_t minimum)
{
    const std::wstring end(suffix);
    // The second size check protects the subtraction, which is unsigned and would wrap for a path
    // shorter than the suffix. For "a.zip" and ".zip" the comparison starts at 5 - 4 = 1.
    return path.size() >= minimum && path.size() >= end.size()
        && path.compare(path.size() - end.size(), end.size(), end) == 0;
}

// Every extension of the dispatch needs a path of at least five characters.
bool HasExtension(const std::wstring& path, const wchar_t* extension)
{
    return EndsWith(path, extension, 5);
}

std::wstring Joined(const std::wstring& folder, const std::wstring& name)
{
    return folder + CUtils::GetPathSeparatorW() + name;
}

// A meta file's text; empty, as for a file that cannot be read, when it is over its bound.
std::wstring LoadMetaText(const std::wstring& path, std::size_t bound)
{
    return PackageBounds::Fits(path, bound, kProcessFolder) ? CUtils::LoadFileToWString(path) : std::wstring();
}

// The processing ends between two files once the thread's stop is raised: what
// was made so far stays, and nothing is begun that the stop would cut short.
void EndWhenStopped()
{
    if (MTUtils::StopRequest::IsRaisedForCurrentThread())
        throw MTUtils::StopException("The processing of the package was stopped");
}

} // namespace

// Only a reference is kept, so the add-on must outlive the processor.
FileProcessor::FileProcessor(Addon& owner) : m_owner(owner) {}

FileProcessor::~FileProcessor() = default;

TProcessFilesResult FileProcessor::ProcessFilesOfDirectory(const std::wstring& folder, bool deleteProcessed,
    MKXProgressListener& listener)
{
    // The package's metadata serves its own processing only: it is not kept
    // until the next package, however the processing ends.
    struct MetadataRelease {
        std::unique_ptr<TiXmlDocument>& metadata;
        ~MetadataRelease() { metadata.reset(); }
    } release{m_metadata};
    return ProcessFolder(folder, deleteProcessed, listener, 0);
}

// One pass over the folder; `reruns` counts the passes before it. Leftovers of an earlier pass or
// package are cleared first, so texture infos and metadata come from this listing alone.
TProcessFilesResult FileProcessor::ProcessFolder(const std::wstring& folder, bool deleteProcessed,
    MKXProgressListener& listener, int reruns)
{
    KX_LOG_AS(false, kProcessFolder, "FileProcessor::ProcessFilesOfDirectory path: {0}", folder);
    m_textureInfos.clear();
    m_metadata.reset();
    TProcessFilesResult result;

    std::vector<std::wstring> files;
    // The list is a snapshot: files that a download or an unzip adds later are seen only by the
    // next pass.
    CUtils::GetFilesInDirectory(files, folder);
    CUtils::SortFileNamesByExtensions(files);
    const int32_t count = static_cast<int32_t>(files.size());
    // The total is one unit ahead of the files plus kFileUnits for each of them, so 3 files give 3
    // * 40 + 1 = 121. The extra unit also keeps the total above zero for an empty folder.
    SplitProgressListener progress(listener, kFileUnits * count + 1, 0, 1);
    FolderState state;
    // The first such call in the process also moves the map images out of the objects folder, so
    // this line can touch files. A "dir.conf" may narrow the folder during preparation.
    state.objectsFolder = GetAddonObjectsDir();
    KX_LOG_AS(false, kProcessFolder, "--found files: {0}", count);
    // An empty folder starts as a failure; otherwise the flag stays true until one file fails.
    result.allOk = count > 0;

    if (PrepareFolder(folder, files, state, progress)) {
        // The check comes after preparation, so the pass with `reruns` equal to 8 may still
        // process a folder it found unchanged. It throws only if that pass, the ninth, had to
        // fetch or unpack again.
        if (reruns >= MaxPackageReruns)
            throw KXException(L"--too many nested packages in: " + folder);
        KX_LOG_AS(false, kProcessFolder, "-- nesting process files of directory. Package was updated");
        // The result and state of this pass are dropped. The new pass builds its own, and reads
        // "dir.conf" again because preparation leaves that file in place.
        return ProcessFolder(folder, deleteProcessed, listener, reruns + 1);
    }
    // The order matters: units and metadata must be known before the worksheet is requested, and
    // before the VFK and mesh processors use them.
    ReadMetadata(files);
    RequestWorksheet();
    ProcessFiles(files, state, deleteProcessed, progress, result);
    AddLibrarySummary(state, result.text);

    KX_LOG_AS(false, kProcessFolder, "FileProcessor file processed with result {0}\n", result.allOk);
    // This is the fallback for a folder that yielded neither a component nor any message, such as
    // one holding only unknown files, so that the result text is not left blank.
    if (result.text.empty() && result.components == 0)
        result.text += LocalizationManager::GetW(LocalizedStringCode::STR_ERROR_PROCESSING_DOWNLOADED_FILES);
    KX_LOG_AS(false, kProcessFolder, "Files processed with result: {0}", result.text);
    listener.SetProgressValue(100, 100, 0);
    return result;
}

// Failures to fetch, unpack or delete a package throw and end the whole folder, unlike the
// failures of single files in the later processing pass.
bool FileProcessor::PrepareFolder(const std::wstring& folder, const std::vector<std::wstring>& files,
    FolderState& state, MKXProgressListener& listener)
{
    bool changed = false;
    for (std::size_t index = 0; index < files.size(); ++index) {
        EndWhenStopped();
        listener.SetProgressValue(static_cast<double>(index + 1), static_cast<double>(files.size()), 0);
        // A copy, because a fetched download replaces it. The ".zip" test below then looks at the
        // downloaded file, so a download that is itself an archive is unpacked in the same pass.
        std::wstring path = files[index];
        if (EndsWith(path, L"dir.conf", 9)) {
            ReadDirConf(path, state);
        } else if (EndsWith(path, L".download", 10)) {
            path = FetchDownload(path, folder, listener);
            changed = true;
        }
        if (EndsWith(path, L".zip", 5)) {
            UnpackZip(path, folder);
            changed = true;
        }
    }
    return changed;
}

// Several "dir.conf" files build on each other, each one resolved below the folder reached so far.
// One refusal is final for the pass: later files are refused too, and DoProcessObject then copies
// no library part.
void FileProcessor::ReadDirConf(const std::wstring& path, FolderState& state)
{
    std::wstring relative;
    if (!state.dirConfRefused && PackageChecks::ReadSubfolder(LoadMetaText(path, PackageBounds::DirConfBytes), relative)
        && PackageChecks::SubfolderStaysInside(state.objectsFolder, relative)) {
        state.objectsFolder = Joined(state.objectsFolder, relative);
        return;
    }
    KX_LOG_AS(true, kProcessFolder, "FileProcessor::ProcessFilesOfDirectory refused dir.conf: {0}", path);
    state.dirConfRefused = true;
}

std::wstring FileProcessor::FetchDownload(const std::wstring& path, const std::wstring& folder,
    MKXProgressListener& listener)
{
    std::wstring url;
    if (!PackageChecks::ReadDownloadUrl(LoadMetaText(path, PackageBounds::DownloadBytes), url))
        throw KXException(L"--refused download: " + path);
    SplitProgressListener download(listener, 1, 0, 1);
    // The main thread waits for this download: it gets the download route's bound
    // for the whole transfer, and stopping the add-on ends it sooner.
    HTTPConnector connector{URI(url), nullptr};
    connector.SetTransferTimeoutMs(AddonWaits::Current().download);
    const std::wstring downloaded = HTTPConnector::DownloadUrl(connector, folder, &download);
    // The ".download" file is deleted only once its content has arrived. Were it left behind, the
    // next pass would fetch it again, and so on up to the rerun limit, hence the exception.
    if (!DeletePackageFile(path))
        throw KXException(L"--failed to delete package file: " + path);
    return downloaded;
}

void FileProcessor::UnpackZip(const std::wstring& path, const std::wstring& folder)
{
    if (!CUtils::UnzipFile(path, folder, false))
        throw KXException(L"--failed internal unzip to: " + folder);
    KX_LOG_AS(false, kProcessFolder, "--internal unzipped to: {0}", folder);
    // An archive that stayed would be unpacked again by every rerun, so failing to remove it ends
    // the processing.
    if (!DeletePackageFile(path))
        throw KXException(L"--failed to delete package file: " + path);
}

bool FileProcessor::DeletePackageFile(const std::wstring& path)
{
    // What counts is that the file is gone, so a failed delete of a file that no longer exists is
    // still a success.
    return CUtils::DeleteFileKX(path) || !CUtils::FileExists(path);
}

// The last document read decides the units, and a later metadata file that parses replaces an
// earlier one. One that does not parse leaves the earlier one in place.
void FileProcessor::ReadMetadata(const std::vector<std::wstring>& files)
{
    for (const std::wstring& path : files) {
        EndWhenStopped();
        if (EndsWith(path, L".svg", 4) && PackageBounds::XmlFits(path, PackageBounds::SvgBytes, kProcessFolder)) {
            CKXDummyProgressListener dummy;
            CDocumentXMLParser parser;
            parser.Parse(path, &dummy);
            // A scale of 0 stands for no scaling and becomes 1. Documents with scales 2 and then 0
            // therefore leave m_drawingUnits at 1.
            for (const CACDocument* document : parser.GetDocuments())
                m_drawingUnits = document->unitsScale == 0.0 ? 1.0 : document->unitsScale;
        } else if (EndsWith(path, L".metadata", 10)
            && PackageBounds::XmlFits(path, PackageBounds::MetadataBytes, kProcessFolder)) {
            CXMLParser parser;
            // The parser ends with this block, so the document is taken out of it to stay
            // available for the rest of the pass.
            if (parser.Parse(path) != nullptr)
                m_metadata = parser.TakeDocument();
        }
    }
}

void FileProcessor::RequestWorksheet()
{
    const TiXmlElement* worksheet = WorksheetMetadata::FindWorksheet(Metadata());
    if (worksheet == nullptr)
        return;
    std::wstring name = WorksheetMetadata::ChildText(*worksheet, "name");
    std::wstring id = WorksheetMetadata::ChildText(*worksheet, "id");
    // The answer is not used: a worksheet that could not be made changes neither the result nor
    // the processing of the files. The call receives addresses of locals, so it must be finished
    // with them when it returns.
    m_owner.CreateWorksheetInMainThread(&name, &id, true);
}

void FileProcessor::ProcessFiles(const std::vector<std::wstring>& files, FolderState& state, bool deleteProcessed,
    SplitProgressListener& progress, TProcessFilesResult& result)
{
    for (const std::wstring& path : files) {
        EndWhenStopped();
        progress.BeginNextStep(kFileUnits);
        bool ok = true;
        const int code = DoProcessFile(path, ok, state, deleteProcessed, result.text, progress);
        // Each kind is one bit, so a placed drawing (4) and an image (1) combine to 5. Failed
        // files contribute 0, because DoProcessFile turns their code into EComponentNone.
        result.components |= static_cast<uint32_t>(code);
        result.allOk = result.allOk && ok;
        // DoProcessFile empties m_boundingBox before every file, so the box added here belongs to
        // this file alone.
        if (!m_boundingBox.IsEmpty())
            result.boundingBox.AddBox(m_boundingBox);
        // A DXF drawing is only posted by its processor and placed later, so success with an empty
        // box means that its position is not yet known.
        if (code == EComponentDxfDrawing && ok && m_boundingBox.IsEmpty())
            result.placementPending = true;
    }
}

// Library parts get one line for the whole folder instead of one per file. A single copied part is
// enough for the success line, even when others failed.
void FileProcessor::AddLibrarySummary(const FolderState& state, std::wstring& text)
{
    if (!state.objectSeen)
        return;
    if (!state.objectCopied)
        text += LocalizationManager::GetW(LocalizedStringCode::STR_OBJECT)
            + LocalizationManager::GetW(LocalizedStringCode::STR_ERROR_CREATING);
    else
        text += LocalizationManager::GetW(LocalizedStringCode::STR_LIBRARY_FILE_PROCESSED);
}

// `text` is the result text of the whole folder. Normal processing appends to it, while the
// handlers below assign to it and so discard the lines of earlier files.
int FileProcessor::DoProcessFile(const std::wstring& path, bool& ok, FolderState& state, bool deleteProcessed,
    std::wstring& text, MKXProgressListener& listener)
{
    KX_LOG_AS(false, kProcessFile, "FileProcessor::DoProcessFile: {0}", path);
    m_boundingBox = TACBoundingBox();
    int code = EComponentNone;
    try {
        code = Dispatch(path, ok, state, text, listener);
        if (!ok)
            KX_LOG_AS(true, kProcessFile, "-- processed error, detected component: {0}", code);
        else
            KX_LOG_AS(false, kProcessFile, "-- processed ok, detected component: {0}", code);
        // Ignored and unknown files leave `ok` true and are therefore deleted as well. A failed
        // deletion is only logged and does not make the file a failure.
        if (deleteProcessed && ok && !CUtils::DeleteFileKX(path))
            KX_LOG_AS(true, kProcessFile, "Failed to delete processed file: {0}", path);
        return ok ? code : static_cast<int>(EComponentNone);
    } catch (const KXThrowable& error) {
        // A file cut short by the stop ends the package's processing.
        if (MTUtils::StopException::Caused(error))
            throw;
        KX_LOG_AS(true, kProcessFile, "Error - KXException while DoProcessFile {0}", error.ToString(0, true));
        text = L"Error - KXException while DoProcessFile " + error.ToWstring(0, false);
    } catch (const std::exception& error) {
        KX_LOG_AS(true, kProcessFile, "Error - std::exception while DoProcessFile {0}", std::string(error.what()));
        text = L"Error - std::exception while DoProcessFile " + CUtils::StringUTF8ToWstring(error.what());
    } catch (...) {
        KX_LOG_AS(true, kProcessFile, "Error - Exception (...) while DoProcessFile");
        text = L"Error - Exception (...) while DoProcessFile";
    }
    ok = false;
    // When Dispatch throws, its result was never assigned, so the code returned here is still
    // EComponentNone.
    return code;
}

// `ok` arrives as true. The branches for meta and unknown files do not touch it, so such files
// count as processed without adding a component.
int FileProcessor::Dispatch(const std::wstring& path, bool& ok, FolderState& state, std::wstring& text,
    MKXProgressListener& listener)
{
    if (HasExtension(path, L".vfk"))
        return DoProcessVFK(path, ok, text, listener);
    if (HasExtension(path, L".xml") || HasExtension(path, L".svg"))
        return DoProcessDocument(path, ok, text, listener);
    if (HasExtension(path, L".dxf"))
        return DoProcessDXF(path, ok, text, listener);
    if (HasExtension(path, L".png") || HasExtension(path, L".jpg"))
        return DoProcessImage(path, ok);
    if (HasExtension(path, L".lcf") || HasExtension(path, L".gsm"))
        return DoProcessObject(path, ok, state);
    if (HasExtension(path, L".txt")) {
        ok = DoProcessMapFile(path, text, listener);
        return EComponentTerrainMesh;
    }
    if (EndsWith(path, L".clip", 6) || EndsWith(path, L".download", 10) || EndsWith(path, L".transform", 11)) {
        KX_LOG_AS(false, kProcessFile, "-- ignored meta file");
        return EComponentNone;
    }
    KX_LOG_AS(false, kProcessFile, "-- unknown file");
    return EComponentNone;
}

// The line is put together from parts that may or may not bring their own spaces. A label
// "Material" with the name "Brick" gives "Material Brick", then one space, the status and a line
// end.
void FileProcessor::AppendResultLine(LocalizedStringCode code, const std::wstring& name, int& error, std::wstring& text)
{
    std::wstring line = LocalizationManager::GetW(code);
    if (!name.empty()) {
        if (line.empty() || line.back() != L' ')
            line += L' ';
        line += name;
    }
    std::wstring status;
    if (error == APIERR_ATTREXIST) {
        status = LocalizationManager::GetW(LocalizedStringCode::STR_ALREADY_EXISTS);
        error = 0;
    } else if (error == 0) {
        status = LocalizationManager::GetW(LocalizedStringCode::STR_CREATED_SUCCESSFULLY);
    } else {
        status = LocalizationManager::GetW(LocalizedStringCode::STR_ERROR_CREATING) + L" - Error: "
            + CUtils::StringUTF8ToWstring(Host::ErrorName(error));
    }
    if (!status.empty() && status.front() != L' ')
        line += L' ';
    line += status + L'\n';
    // Only the text is spared the repetition; `error` has already been updated, so the caller
    // still sees the right outcome for a duplicate.
    if (text.find(line) == std::wstring::npos)
        text += line;
}

const TiXmlDocument& FileProcessor::Metadata() const
{
    // The shared empty document lets callers search without a null check, and being static it
    // outlives the returned reference.
    static const TiXmlDocument none;
    return m_metadata ? *m_metadata : none;
}

int32_t FileProcessor::DrawingUnitsValue(double units)
{
    // NaN has to be caught first, since it fails both comparisons below and would reach the cast.
    // Converting NaN or an out-of-range double to an integer is undefined behaviour, which is why
    // the limits are tested before it. The cast cuts towards zero: 2.9 gives 2, and 3e9 gives
    // 2147483647.
    if (std::isnan(units))
        return 1;
    if (units >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (units <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(units);
}
