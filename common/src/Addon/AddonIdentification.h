#pragma once
// What identifies an add-on to the plug-in service and the web interface: its
// name, the plug-in server, the brand, the host software and the build type.
#include <string>

#include "Library/DLLExport.h"

class DLLExport AddonIdentification {
public:
    virtual std::wstring GetAddonName() = 0;
    virtual std::wstring GetPluginServerUrl() = 0;
    virtual std::wstring GetBrandGuid() = 0;
    virtual std::wstring GetSoftware() = 0;
    virtual std::wstring GetBuildType() = 0;

protected:
    ~AddonIdentification() = default;
};
