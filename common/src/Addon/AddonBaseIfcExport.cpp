// How AddonBase decorates an IFC file that the host exported and packs it with
// its quantities report into a zip archive beside it.
#include <memory>
#include <optional>

#include "Addon/AddonBase.h"
#include "Addon/AttributeHandlerBase.h"
#include "Addon/ElementHandlerBase.h"
#include "Addon/ProgressOperation.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Ifc/IfcExport.h"
#include "Ifc/IfcStepFile.h"
#include "Library/utils.h"
#include "Streams/OutputStream.h"
#include "Zip/ZipFile.h"

namespace {

// Loads an exported IFC file, decorates it in memory and writes it with a quantities report into a
// new zip archive. DecorateIfcExport drives the three phases and owns the cleanup, while
// WriteDecoratedArchive only throws on failure and leaves removal of the archive to its caller.
// The source may be deleted as soon as it is loaded, because later steps work from the loaded
// file.
const int kDecorationPhases = 3;
const wchar_t* const kReportMember = L"mat_report.csv";
// Paths longer than this lose their extension (the last four characters).
const size_t kShortPathLength = 8;

std::wstring ArchivePathFor(const std::wstring& ifcPath)
{
    std::wstring path = ifcPath;
    // "C:\ab.ifc" has 9 characters and gives "C:\ab.zip"; "C:\a.ifc" has 8 and gives
    // "C:\a.ifc.zip".
    if (path.size() > kShortPathLength)
        path.resize(path.size() - 4);
    return path + L".zip";
}

} // namespace

std::wstring AddonBase::DecorateIfcExport(const std::wstring& ifcPath, const std::wstring& caption, bool deleteSource)
{
    // Starts as the source path so that the catch block can tell whether an archive path was
    // chosen yet; while both are equal there is no archive to delete.
    std::wstring resultPath = ifcPath;
    // Lives outside the try block so that the catch block can complete it; it stays empty when its
    // construction throws.
    std::optional<ProgressOperation> progress;
    try {
        // The phase count has to match the NewProgressPhase calls below: loading, decorating and
        // writing.
        progress.emplace(*this, caption, kDecorationPhases);
        progress->NewProgressPhase(LocalizationManager::GetW(LocalizedStringCode::STR_PROCESSING_IN_PROGRESS_LONG));
        auto file = std::make_unique<IfcStepFile>(ifcPath, &*progress);
        if (deleteSource)
            CUtils::DeleteFileKX(ifcPath);
        progress->NewProgressPhase(LocalizationManager::GetW(LocalizedStringCode::extending_parameters));
        if (!m_elementHandler || !m_attributeHandler)
            throw KXException(0, "The add-on has no element or attribute handler to decorate with");
        auto decorator = std::make_unique<IfcExport>(*m_elementHandler, *m_attributeHandler);
        decorator->DecorateStepFile(*file, &*progress);
        progress->NewProgressPhase(LocalizationManager::GetW(LocalizedStringCode::writing_data));
        resultPath = ArchivePathFor(ifcPath);
        // A stale archive of an earlier export would keep its members.
        CUtils::DeleteFileKX(resultPath);
        WriteDecoratedArchive(resultPath, CUtils::GetFileNameFromPath(ifcPath), *file, *decorator, *progress);
        decorator.reset();
        file.reset();
        progress->Complete();
    } catch (const KXException&) {
        // Needed for a failure during loading, which comes before the deletion above.
        if (deleteSource)
            CUtils::DeleteFileKX(ifcPath);
        // By now unwinding has destroyed the ZipFile of WriteDecoratedArchive, so the partial
        // archive is no longer held by it.
        if (resultPath != ifcPath)
            CUtils::DeleteFileKX(resultPath);
        if (progress)
            progress->Complete();
        throw;
    }
    return CUtils::GetFileNameFromPath(resultPath);
}

void AddonBase::WriteDecoratedArchive(const std::wstring& archivePath, const std::wstring& memberName,
    IfcStepFile& file, const IfcExport& decorator, ProgressOperation& progress)
{
    ZipFile archive(archivePath, nullptr, true, false, false);
    {
        // Each member is closed and its reference dropped before the next one is added or the
        // archive is closed.
        RefPtr<OutputStream> member = archive.AddFile(memberName, nullptr, nullptr);
        file.Write(*member, &progress);
        member->Close();
    }
    {
        RefPtr<OutputStream> member = archive.AddFile(kReportMember, nullptr, nullptr);
        decorator.WriteQuantitiesReport(*member);
        member->Close();
    }
    // A failed close is reported only by its result, so it is turned into an exception that makes
    // DecorateIfcExport remove the archive.
    const int result = archive.Close();
    if (result != 0)
        throw KXException(result, "Failed to write the archive");
}
