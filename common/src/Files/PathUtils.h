#pragma once
// Where the library keeps its files and how paths are taken apart: the module file
// (the add-on that uses the library), its folder and the host id derived from it,
// the machine-wide data folder, the maker's folder below it, the temporary folder,
// the current folder, and the text operations on paths. Reached as CUtils::...
// (utils.h).
//
// The path separator is '/'; wherever a path is taken apart, '\' counts as a
// separator too.
#include <string>

#include "Library/DLLExport.h"

class DLLExport CPathUtils {
public:
    // Module and special folders.
    static void SetModuleFilePath(const std::wstring& path);
    static std::wstring GetModuleFilePath();
    static std::wstring GetModuleDirPath();
    static std::wstring GetModuleId(bool withVersion);
    static std::wstring GetSystemProgramDataPath();
    static std::wstring GetProgramDataKorvexPath();
    static std::wstring GetKxSystemDirPath();
    static std::wstring GetTempPathKX();
    static void ClearTempDir();
    static std::wstring GetCurrentDirPath();
    static std::wstring GetKXPlatform();

    // Path texts.
    static std::string GetPathSeparator();
    static std::wstring GetPathSeparatorW();
    static std::wstring GetPathSeparatorsW();
    static bool IsPathSeparator(int character);
    static std::wstring ToSystemPath(const std::wstring& path);
    static bool RealPath(std::wstring& path);
    // The absolute path with every link resolved; with keepLastLink the last part
    // stays as named (a link there is not followed) and only its folder is
    // resolved. False, with the path untouched, when the path does not exist.
    static bool CanonicalPath(std::wstring& path, bool keepLastLink = false);
    // Whether the path is the folder or lies below it; both compared as given, so
    // both should be canonical. An empty folder contains nothing.
    static bool IsPathInFolder(const std::wstring& path, const std::wstring& folder);
    static std::string GetCorrectPlatformPath(std::string path);
    static std::wstring GetCorrectPlatformPath(std::wstring path);
    static std::wstring GetBasePath(const std::wstring& path);
    static std::wstring GetFileNameFromPath(const std::wstring& path);
    static std::wstring GetFileExtensionWithDot(const std::wstring& name);
    static std::string RemoveFileExtension(const std::string& name);
    static std::wstring RemoveFileExtension(const std::wstring& name);
    static void SetExtenstion(std::wstring& path, const std::wstring& extension);
    static bool IsValidFilename(const std::wstring& name);
    static std::wstring RemoveDirectoryNotSupportedChars(const std::wstring& name);
};
