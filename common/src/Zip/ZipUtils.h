#pragma once
// The zip helpers of CUtils (reached as CUtils::...).
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"

class DLLExport CZipUtils {
public:
    // What one unpacking may leave in its target folder, the bytes the folder held
    // before included: the setting "unzip_max_total_mb", in megabytes.
    static constexpr int DefaultMaxTotalMb = 2048;
    // How many times its compressed size one member may unpack to, and all members
    // together how many times the archive's size: the setting "unzip_max_ratio".
    // Amounts of up to RatioFloorBytes are not held to it.
    static constexpr int DefaultMaxRatio = 200;
    static constexpr uint64_t RatioFloorBytes = uint64_t {1} << 20;
    // The message of an unpacking that stopped: its write failed, or its thread's
    // stop ended it.
    static constexpr const char* StoppedText = "Unpacking stopped";

    // Unpacks every file member of the archive into the folder (its folders
    // created as needed), after deleting the folder first when `removeTarget` is
    // set. A member whose name would reach outside the folder (absolute names,
    // drive prefixes, ".." segments) or through a link inside it is refused.
    // True when every member was written.
    //
    // An archive that could fill the disk is refused before anything is written
    // (a line in the log): one whose members overlap (the reader refuses it), one
    // with a member, or with members together, that unpack to more than the ratio
    // allows, or one that would leave more than the total in the folder. When the
    // folder takes no more bytes (the disk is full, a file size limit is reached),
    // or when the stop request of the calling thread is raised (MTUtils::StopRequest:
    // the add-on stops), the unpacking stops between members or blocks and takes
    // back every file and folder it made (the whole folder with `removeTarget`),
    // and the log names the reason. An unpacking that the stop ended throws
    // MTUtils::StopException once it has taken back what it made, so that its
    // caller tells it from a failure (false).
    static bool UnzipFile(std::wstring zipPath, std::wstring targetFolder, bool removeTarget);
};
