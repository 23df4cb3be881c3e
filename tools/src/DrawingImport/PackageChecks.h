#pragma once
// Checks of the texts a downloaded package carries in its meta files, before the
// file processor acts on them: a "dir.conf" names a sub-folder of the objects
// folder for the package's library parts, a ".download" names a file to fetch.
// Both come from outside: a sub-folder never reaches outside the objects folder,
// and only web addresses are fetched.
#include <string>

namespace PackageChecks {

// The text without one final line end ("\r\n", "\n" or "\r").
std::wstring DropFinalLineEnd(const std::wstring& text);

// The relative folder of a "dir.conf" text (final line end dropped), its
// segments joined by '/': segments separated by '/' or '\', none empty, "." or
// "..", no drive prefix, no control character. False for anything else.
bool ReadSubfolder(const std::wstring& text, std::wstring& relative);

// Whether the relative folder (as ReadSubfolder gives it), with the links of its
// existing part resolved, stays below the objects folder. Folders that do not
// exist yet are made later as plain folders. False too when it is a folder that
// libraries and programs are run from (Files/RunFolders.h).
bool SubfolderStaysInside(const std::wstring& objectsFolder, const std::wstring& relative);

// The address of a ".download" text (final line end dropped) when it starts with
// "http://" or "https://" (the scheme in any case) and holds no control
// character; false for anything else.
bool ReadDownloadUrl(const std::wstring& text, std::wstring& url);

} // namespace PackageChecks
