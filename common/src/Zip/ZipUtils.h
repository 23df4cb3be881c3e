#pragma once
// The zip helpers of CUtils (reached as CUtils::...).
#include <string>

#include "Library/DLLExport.h"

class DLLExport CZipUtils {
public:
    // Unpacks every file member of the archive into the folder (its folders
    // created as needed), after deleting the folder first when `removeTarget` is
    // set. A member whose name would reach outside the folder (absolute names,
    // drive prefixes, ".." segments) or through a link inside it is refused.
    // True when every member was written.
    static bool UnzipFile(std::wstring zipPath, std::wstring targetFolder, bool removeTarget);
};
