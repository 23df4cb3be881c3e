#pragma once
// Connecting folders as host libraries: each folder (paired by position with its
// library name) is appended to the host's library list unless a library of that
// location is in it already and `always` is off; the list is written back when
// anything was appended, else the libraries are reloaded. A list that cannot be
// read is reported to the user ("Error in APIEnv_GetLibrariesID"), as is a write
// or reload that fails ("Cannot connect libraries."); success is written to the
// host's debug output. The host's answer, 0 on success. Main thread only.
#include <string>
#include <vector>

#include "GS/GSTypes.h"

// The names of the add-on's textures and objects folders as host libraries.
constexpr wchar_t kTexturesLibraryName[] = L"Korvex_textures";
constexpr wchar_t kObjectsLibraryName[] = L"Korvex_objects";

GSErrCode ConnectLibraries(const std::vector<std::wstring>& folders, const std::vector<std::wstring>& names,
    bool always);
