#pragma once
// Files and folders: existence and information, creating, copying, renaming and
// deleting files, creating and removing folder trees, listings, searching files
// for a text, sorting names by extension, reading text in UTF-8 or UTF-16, writing
// and appending text and bytes, unique temporary files, and the installed
// programs. Reached as CUtils::... (utils.h).
//
// Failures are reported by the result and a log line; nothing here throws. Each
// path goes through CUtils::ToSystemPath before it is used.
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "Files/DirEntry.h"
#include "Library/DLLExport.h"

class DLLExport CFileUtils {
public:
    // Tests and information.
    static bool FileExists(const std::wstring& path);
    static bool IsExistingDirectory(std::wstring path);
    static int FileInfo(std::wstring path, DirEntry& entry);
    static bool FindInstalledProgram(const std::wstring& displayName, std::wstring* installLocation);

    // Creating, copying, renaming, deleting.
    static bool CreateFileKX(std::wstring path);
    static bool DeleteFileKX(std::wstring path);
    static bool CopyFileKX(std::wstring from, std::wstring to, bool failIfExists);
    static bool CopyFileToPath(std::wstring file, std::wstring folder);
    static bool CopyFilesToPath(std::vector<std::wstring>& files, std::wstring folder, bool overwrite);
    static bool CopyDirectoryNonRecursive(std::wstring from, std::wstring to, bool overwrite);
    static bool CreateDirectories(std::wstring path, bool pathNamesFile);
    static bool RemoveDirectoryKX(std::wstring path, bool deleteFiles, bool recursive, bool keepFolder);
    static bool RenameFileKX(const std::wstring& from, const std::wstring& to, bool replace);
    static std::wstring CreateTempFileKX(std::wstring name);

    // Listing and searching.
    static void GetEntriesInDirectory(std::vector<DirEntry>& entries, const std::wstring& folder);
    static void GetFilesInDirectory(std::vector<std::wstring>& files, const std::wstring& folder);
    static void GetSubdirectoriesInDirectory(std::vector<std::wstring>& folders, const std::wstring& folder);
    static void GetFilesInDirContainingString(const std::wstring& folder, const std::wstring& text,
        std::vector<std::wstring>& files);
    static bool FileContainsString(std::wstring path, const std::wstring& text);
    static void SortFileNamesByExtensions(std::vector<std::wstring>& names);

    // Reading and writing.
    static std::wstring LoadFileToWString(const std::wstring& path);
    static std::wstring LoadFileToWString(const std::wstring& path, std::locale& locale, bool& isUtf16);
    static std::wstring LoadUTF16FileToWString(std::wstring path);
    static std::wstringstream LoadFileToWStream(const std::wstring& path);
    static void WriteStringToFile(const std::wstring& path, const std::wstring& text, std::locale& locale, bool utf16);
    static void AppendStringToFile(const std::string& path, const std::string& bytes);
    static bool AppendStringToFile(const std::wstring& path, const std::string& bytes);
    static bool WriteBytesToFile(const std::wstring& path, const std::string& bytes, bool append);
};
