/*
 * Checks two texts that come with a package, a sub-folder name and a download address, before they
 * are used. ReadSubfolder judges the text alone and yields a relative path with forward slashes,
 * which SubfolderStaysInside then holds against the folders on disk. Both reading functions leave
 * their output untouched when they return false.
 */
#include "DrawingImport/PackageChecks.h"

#include <sys/stat.h>

#include <vector>

#include "Files/RunFolders.h"
#include "Library/utils.h"
#include "Platform/TrustedPrograms.h"

namespace PackageChecks {

namespace {

bool IsControl(wchar_t character)
{
    return character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0);
}

bool HasControl(const std::wstring& text)
{
    for (wchar_t character : text)
        if (IsControl(character))
            return true;
    return false;
}

bool IsSeparator(wchar_t character)
{
    return character == L'/' || character == L'\\';
}

bool HasDrivePrefix(const std::wstring& text)
{
    // A name such as c:parts has no separator, so the segment checks would let it through.
    return text.size() >= 2 && text[1] == L':' && ((text[0] >= L'a' && text[0] <= L'z') || (text[0] >= L'A' && text[0] <= L'Z'));
}

// The segments between separators, empty ones included.
std::vector<std::wstring> Segments(const std::wstring& text)
{
    // Starting with one empty segment makes a leading, doubled or final separator show up as an
    // empty segment, which ReadSubfolder refuses.
    std::vector<std::wstring> segments(1);
    for (wchar_t character : text) {
        if (IsSeparator(character))
            segments.emplace_back();
        else
            segments.back() += character;
    }
    return segments;
}

bool Exists(const std::string& path)
{
    struct stat status {};
    // lstat does not follow links, so a link whose target is missing still counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

} // namespace

std::wstring DropFinalLineEnd(const std::wstring& text)
{
    // Only one line end is dropped: after two line feeds one remains, and HasControl then refuses
    // the text.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0)
        return text.substr(0, text.size() - 2);
    if (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        return text.substr(0, text.size() - 1);
    return text;
}

bool ReadSubfolder(const std::wstring& text, std::wstring& relative)
{
    const std::wstring value = DropFinalLineEnd(text);
    if (value.empty() || HasControl(value) || HasDrivePrefix(value))
        return false;
    std::wstring joined;
    for (const std::wstring& segment : Segments(value)) {
        if (segment.empty() || segment == L"." || segment == L"..")
            return false;
        joined += (joined.empty() ? L"" : L"/") + segment;
    }
    relative = joined;
    return true;
}

bool SubfolderStaysInside(const std::wstring& objectsFolder, const std::wstring& relative)
{
    const std::string objects = CUtils::WstringToStringUTF8(CUtils::ToSystemPath(objectsFolder));
    std::string path = objects;
    std::string deepest;
    for (const std::wstring& segment : Segments(relative)) {
        path += '/' + CUtils::WstringToStringUTF8(segment);
        // Below a missing folder nothing can exist, so the last path found is the deepest one
        // whose real location needs checking.
        if (!Exists(path))
            break;
        deepest = path;
    }
    // A folder that libraries and programs are run from takes no library part.
    if (RunFolders::IsRunFolder(objectsFolder + L"/" + relative))
        return false;
    // Nothing of it exists yet: it will be made as plain folders below the objects folder.
    return deepest.empty() || Platform::PathLiesInside(deepest, objects);
}

bool ReadDownloadUrl(const std::wstring& text, std::wstring& url)
{
    const std::wstring value = DropFinalLineEnd(text);
    if (HasControl(value))
        return false;
    // Lower case serves only the scheme test; the address is returned with its case kept, since
    // paths can depend on it.
    const std::wstring lower = CUtils::ToLowerCase(value);
    if (lower.rfind(L"http://", 0) != 0 && lower.rfind(L"https://", 0) != 0)
        return false;
    url = value;
    return true;
}

} // namespace PackageChecks
