#pragma once
// A store without a file: empty, and every write fails.
#include "Config/ConfigImpl.h"
#include "Library/DLLExport.h"

class DLLExport Config_Dummy : public ConfigImpl {
public:
    // Registers this store's factory.
    static void Initialize();

private:
    Config_Dummy() = default;
    static ConfigImpl* Create();
    friend class Config;
};
