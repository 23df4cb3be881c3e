#pragma once
// Crossing between the library's wide paths and the file system's: the system
// form has '/' as its only separator and is UTF-8 bytes. Internal to the library
// and the readers built on it (the DXF reader in the tools add-on).
#include <string>

#include "Library/DLLExport.h"

// CUtils::ToSystemPath of the path, as UTF-8.
DLLExport std::string NativePath(const std::wstring& path);
// A file-system path (UTF-8) as a wide path.
std::wstring WidePath(const std::string& nativePath);
