#pragma once
// The command codes that the host add-on's menus and palette hand to
// AddonBase::ExecuteAddonCommand. Codes that open a tool of the web interface
// have their tool path in AddonCommandToolPath; two codes do something else.
#include <cstdint>

namespace Korvec {

enum AddonCommand : int32_t {
    ECommandNone = 0,
    ECommandDetail = 475612,
    ECommandDataVerification = 841539,
    ECommandReports = 841540,
    ECommandVelmoraSettings = 841541,
    ECommandVelmoraInstanceAssignment = 841543,
    ECommandVelmoraTypeAssignment = 841544,
    ECommandVelmoraEstimations = 841545,
    ECommandPalette = 984373,
    ECommandMaterial = 2932489,
    ECommandSandwich = 7163747,
    ECommandSetting = 7456784,
    ECommandSettingOffline = 7456785,
    ECommandSigning = 7845648,
    ECommandCadastre = 8129215,
    ECommandReloadConfig = 9246787,
    ECommandCheckPluginUpdates = 9246788,
    ECommandIfcTranslatorHelp = 9246789,
    ECommandObject = 23290093,
    ECommandWindLoad = 45849363,
};

// The tool path a code opens; empty for codes outside the table.
const char* AddonCommandToolPath(AddonCommand code);

} // namespace Korvec
