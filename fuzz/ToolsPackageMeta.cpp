// Fuzz target: a package's meta texts as the file processor reads and checks
// them (the file loaded as the processor loads it): the bytes as a "dir.conf" (the sub-folder check, with its link check
// against a folder that does not exist), as a ".download" (the address check)
// and as a ".metadata" (the worksheet, trace and projection reading). Accepted
// texts must keep their promises: a sub-folder has only plain segments, an
// address is a web address without control characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <tinyxml.h>

#include "DrawingImport/PackageChecks.h"
#include "DrawingImport/WorksheetMetadata.h"
#include "Formats/CXMLParser.h"
#include "Library/utils.h"
#include "support/FuzzDataRoot.h"
#include "support/FuzzFile.h"

namespace {

void CheckSubfolder(const std::wstring& text)
{
    std::wstring relative;
    if (!PackageChecks::ReadSubfolder(text, relative))
        return;
    std::wstring segment;
    for (std::size_t index = 0; index <= relative.size(); ++index) {
        if (index < relative.size() && relative[index] != L'/') {
            if (relative[index] < 0x20 || relative[index] == L'\\')
                std::abort();
            segment += relative[index];
            continue;
        }
        if (segment.empty() || segment == L"." || segment == L"..")
            std::abort();
        segment.clear();
    }
    PackageChecks::SubfolderStaysInside(L"/nonexistent-korvex-objects", relative);
}

void CheckDownload(const std::wstring& text)
{
    std::wstring url;
    if (!PackageChecks::ReadDownloadUrl(text, url))
        return;
    const std::wstring lower = CUtils::ToLowerCase(url);
    if (lower.rfind(L"http://", 0) != 0 && lower.rfind(L"https://", 0) != 0)
        std::abort();
    for (wchar_t character : url)
        if (character < 0x20 || character == 0x7F)
            std::abort();
}

void ReadMetadata(const std::wstring& path)
{
    // As the file processor loads a ".metadata": nesting bounded, nothing when it does not parse.
    CXMLParser parser;
    const TiXmlDocument* loaded = parser.Parse(path);
    if (loaded == nullptr)
        return;
    const TiXmlDocument& document = *loaded;
    if (const TiXmlElement* worksheet = WorksheetMetadata::FindWorksheet(document)) {
        WorksheetMetadata::ChildText(*worksheet, "name");
        WorksheetMetadata::ChildText(*worksheet, "id");
        WorksheetMetadata::Print(*worksheet);
    }
    if (const TiXmlElement* trace = WorksheetMetadata::FindTrace(document))
        WorksheetMetadata::ReadTrace(*trace);
    if (const TiXmlElement* projection = WorksheetMetadata::FindProjection(document))
        WorksheetMetadata::Print(*projection);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path file = FuzzDataRoot() / "package.meta";
    WriteFuzzFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    const std::wstring path = CUtils::StringUTF8ToWstring(file.string());
    // Read as the file processor reads a "dir.conf" or a ".download".
    const std::wstring text = CUtils::LoadFileToWString(path);
    CheckSubfolder(text);
    CheckDownload(text);
    ReadMetadata(path);
    return 0;
}
