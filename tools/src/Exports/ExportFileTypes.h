#pragma once
// The file types of the exports' save dialogs: the host file-type manager
// "KorvexTools" with the groups "Thermiq" (the thermal-bridge model, ".thmq"),
// "Ifc" and "All", one type each, made once for the process. Main thread.
#include "FTM/FileTypeManager.h"

namespace IO {
class Location;
}

class ExportFileTypes {
public:
    static constexpr const char* kThermiqExtension = "thmq";
    static constexpr GSType kThermiqTypeCode = FourCharCode("THMQ");
    static constexpr Int32 kIcon = 32564;
    // How much of a file the Thermiq check reads for the program's tag.
    static constexpr std::size_t kThermiqTagWindow = 512;

    static const FTM::FileTypeManager& Manager();
    static FTM::TypeID Thermiq();
    static FTM::TypeID Ifc();
    static FTM::TypeID All();

    // The content checks: the Thermiq tag "'BrakenfeldInsulation-Thermiq" within
    // the first kThermiqTagWindow bytes; "ISO-10303-21;" as the first 13 bytes;
    // any file.
    static bool IsThermiqFile(const IO::Location& file);
    static bool IsIfcFile(const IO::Location& file);
    static bool IsAnyFile(const IO::Location& file);
};
