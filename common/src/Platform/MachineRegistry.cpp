/*
 * Parses a sectioned text file into a map of keys and answers lookups on it. Parse stores each key
 * under its normalized, lowered path, and both lookups turn their argument into the same form
 * through ViewedKeyPath, so the two sides must normalize alike. The map's sort order is what lets
 * SubkeyNames find everything below a key as one contiguous run. Spellings from the file are kept
 * beside the lowered forms, for the names handed out.
 */
#include "Platform/MachineRegistry.h"

#include <algorithm>

#include "Platform/DataFolders.h"
#include "Platform/FileReads.h"
#include "Text/TextConversions.h"

namespace Platform {

namespace {

// Changes A to Z only, one character for one, so the length stays the same; SubkeyNames relies on
// that.
std::wstring LowerAscii(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

// Joins the non-empty parts of a key path with '\'.
std::wstring NormalizedKeyPath(const std::wstring& path)
{
    std::wstring result;
    std::wstring part;
    // Empty parts add nothing, so leading, doubled and trailing separators vanish:
    // "/SOFTWARE//Vendor\" becomes "SOFTWARE\Vendor".
    auto flush = [&]() {
        if (part.empty())
            return;
        if (!result.empty())
            result += L'\\';
        result += part;
        part.clear();
    };
    for (wchar_t c : path) {
        if (c == L'\\' || c == L'/')
            flush();
        else
            part += c;
    }
    // The last part has no separator behind it to flush it.
    flush();
    return result;
}

// The key path a view reads: the 32-bit view reads the part below SOFTWARE from
// SOFTWARE\Wow6432Node.
std::wstring ViewedKeyPath(const std::wstring& key, RegistryView view)
{
    std::wstring path = LowerAscii(NormalizedKeyPath(key));
    if (view == RegistryView::Bits64)
        return path;
    static const std::wstring software = L"software";
    static const std::wstring redirected = L"software\\wow6432node";
    if (path.compare(0, software.size(), software) != 0)
        return path;
    // Only a whole first part counts: "softwarex" merely begins with the same letters and is not
    // redirected.
    if (path.size() != software.size() && path[software.size()] != L'\\')
        return path;
    // A path that already names the redirected tree is left alone, or the node would be inserted
    // twice.
    if (path.compare(0, redirected.size(), redirected) == 0
        && (path.size() == redirected.size() || path[redirected.size()] == L'\\'))
        return path;
    // The rest is empty or starts with '\': "software\vendor" becomes
    // "software\wow6432node\vendor".
    return redirected + path.substr(software.size());
}

std::wstring TrimBlanks(const std::wstring& text)
{
    size_t begin = text.find_first_not_of(L" \t");
    if (begin == std::wstring::npos)
        return {};
    size_t end = text.find_last_not_of(L" \t");
    return text.substr(begin, end - begin + 1);
}

} // namespace

MachineRegistry MachineRegistry::Load()
{
    // A file that cannot be read whole (missing, not a regular file, too large)
    // reads as an empty registry: every key is absent.
    std::string text;
    ReadWholeFileWatchingStop(MachineRegistryFile(), text, FileBounds::SettingsBytes);
    return Parse(text);
}

MachineRegistry MachineRegistry::Parse(const std::string& text)
{
    MachineRegistry registry;
    // Points into the map, whose elements stay in place when others are inserted.
    Key* current = nullptr;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        // A last line without a line break runs to the end of the text; position then passes the
        // size and ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string rawLine = text.substr(position, end - position);
        position = end + 1;
        if (!rawLine.empty() && rawLine.back() == '\r')
            rawLine.pop_back();
        const std::wstring line = CTextConversions::StringUTF8ToWstring(rawLine);
        const std::wstring trimmed = TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == L'#' || trimmed.front() == L';')
            continue;
        if (trimmed.front() == L'[') {
            // Cleared before the header is checked, so that the values below a malformed header
            // are dropped instead of landing in the section before it.
            current = nullptr;
            if (trimmed.back() != L']')
                continue;
            const std::wstring path = NormalizedKeyPath(trimmed.substr(1, trimmed.size() - 2));
            if (path.empty())
                continue;
            // A repeated section continues the same key, and its first spelling is kept.
            Key& key = registry.m_keys[LowerAscii(path)];
            if (key.path.empty())
                key.path = path;
            current = &key;
            continue;
        }
        const size_t equals = line.find(L'=');
        if (current == nullptr || equals == std::wstring::npos)
            continue;
        // Only the name is trimmed; the value comes from the untrimmed line and keeps its blanks:
        // "Name = x" gives "Name" and " x".
        const std::wstring name = TrimBlanks(line.substr(0, equals));
        const std::wstring value = line.substr(equals + 1);
        // A repeated name replaces the earlier value, so the last line wins.
        auto existing = std::find_if(current->values.begin(), current->values.end(),
            [&](const auto& entry) { return LowerAscii(entry.first) == LowerAscii(name); });
        if (existing != current->values.end())
            existing->second = value;
        else
            current->values.emplace_back(name, value);
    }
    return registry;
}

std::optional<std::vector<std::wstring>> MachineRegistry::SubkeyNames(const std::wstring& key, RegistryView view) const
{
    const std::wstring path = ViewedKeyPath(key, view);
    // The trailing '\' keeps siblings apart: for "software\app", the key "software\apple" does not
    // match. The root has an empty prefix, which every key matches, and it exists even in an empty
    // tree.
    const std::wstring prefix = path.empty() ? std::wstring() : path + L'\\';
    bool exists = path.empty() || m_keys.count(path) != 0;
    std::map<std::wstring, std::wstring> children; // lowered name -> name as written
    // Keys with the same prefix lie next to each other, so the first mismatch ends the run.
    for (auto it = m_keys.lower_bound(prefix); it != m_keys.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0)
            break;
        exists = true;
        // The prefix length, taken from the lowered path, also fits the path as written. For
        // "software", the key "SOFTWARE\Vendor\App" leaves "Vendor\App" and yields the child
        // "Vendor".
        const std::wstring rest = it->second.path.substr(prefix.size());
        const std::wstring child = rest.substr(0, rest.find(L'\\'));
        // Several keys below one child give the same name; emplace keeps the first spelling met.
        children.emplace(LowerAscii(child), child);
    }
    if (!exists)
        return std::nullopt;
    std::vector<std::wstring> names;
    names.reserve(children.size());
    for (const auto& entry : children)
        names.push_back(entry.second);
    return names;
}

std::optional<std::wstring> MachineRegistry::StringValue(const std::wstring& key, const std::wstring& name,
    RegistryView view) const
{
    // Needs a section of its own: a key that exists only through sections below it has no values
    // and gives nothing.
    auto found = m_keys.find(ViewedKeyPath(key, view));
    if (found == m_keys.end())
        return std::nullopt;
    const std::wstring lowered = LowerAscii(name);
    for (const auto& entry : found->second.values) {
        if (LowerAscii(entry.first) == lowered)
            return entry.second;
    }
    return std::nullopt;
}

std::string MachineRegistryFile()
{
    return MachineDataFolder() + "/registry.ini";
}

} // namespace Platform
