/*
 * Turns the picture name written in a drawing into a path, with checks on the text first and file
 * lookups second. Resolve splits the name into steps, refuses it by its spelling alone, then
 * descends from the drawing's folder one step at a time, matching each step against existing
 * entries. Containment is tested last, on the path actually found.
 */
#include "Drawing/PicturePath.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/TrustedPrograms.h"

namespace PicturePath {

namespace {

namespace fs = std::filesystem;

std::vector<std::wstring> SplitName(const std::wstring& name)
{
    std::vector<std::wstring> parts;
    std::wstring part;
    // The separator added at the end flushes the last part, so "a//./b" gives "a" and "b"; ".." is
    // kept for RefusalOf to find.
    for (const wchar_t character : name + L"/") {
        if (character != L'/' && character != L'\\') {
            part += character;
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
            part.clear();
        } else {
            part.clear();
        }
    }
    return parts;
}

// Why the name may not be used; empty when it may.
std::string RefusalOf(const std::wstring& name, const std::vector<std::wstring>& parts)
{
    if (name.front() == L'/' || name.front() == L'\\')
        return "an absolute name";
    if (name.find(L':') != std::wstring::npos)
        return "a drive or URL prefix";
    for (const std::wstring& part : parts)
        if (part == L"..")
            return "a \"..\" step";
    return {};
}

std::wstring FolderOf(const std::wstring& drawingPath)
{
    const size_t separator = drawingPath.find_last_of(L"/\\");
    return separator == std::wstring::npos ? std::wstring(L".") : drawingPath.substr(0, separator);
}

// The entry of the folder named like `part`: the exact name when it exists, else
// the first whose name matches without regard to case; empty when none does.
fs::path FindEntry(const fs::path& folder, const std::wstring& part)
{
    std::error_code error;
    const fs::path exact = folder / NativePath(part);
    if (fs::exists(exact, error))
        return exact;
    const std::wstring wanted = CUtils::ToLowerCase(part);
    // A folder that cannot be opened sets error instead of throwing, and the loop is skipped,
    // which counts as no match.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (CUtils::ToLowerCase(WidePath(entry->path().filename().string())) == wanted)
            return entry->path();
    return {};
}

} // namespace

std::wstring Resolve(const std::wstring& name, const std::wstring& drawingPath, std::string& refusal)
{
    refusal.clear();
    if (name.empty())
        return name;
    const std::vector<std::wstring> parts = SplitName(name);
    refusal = RefusalOf(name, parts);
    if (!refusal.empty())
        return {};
    if (drawingPath.empty())
        return name;
    const fs::path folder = NativePath(FolderOf(drawingPath));
    fs::path found = folder;
    for (const std::wstring& part : parts) {
        found = FindEntry(found, part);
        // One missing step ends the descent, and the name is joined as written, without the letter
        // case of steps already matched.
        if (found.empty())
            return FolderOf(drawingPath) + CUtils::GetPathSeparatorW() + name;
    }
    // The text checks cannot see links, so this needs the path found on disk.
    if (!Platform::PathLiesInside(found.string(), folder.string())) {
        refusal = "a link out of the drawing's folder";
        return {};
    }
    return WidePath(found.string());
}

} // namespace PicturePath
