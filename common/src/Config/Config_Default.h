#pragma once
// The store on the user's configuration file.
#include <string>

#include "Config/ConfigImpl.h"
#include "Library/DLLExport.h"

class DLLExport Config_Default : public ConfigImpl {
public:
    // Chooses the configuration file and registers this store's factory. The first
    // call fixes the file for the process. An empty path means the user's
    // "config.ini", which on first use is copied from the module folder's
    // "korvextools_config.ini", else its "config.ini"; when that copy fails the
    // template itself is used. The user data folder that holds that file is made
    // the user's alone (mode 0700; one left open by an earlier version is closed).
    static void Initialize(const std::wstring& path);

    // Test hook: forgets the file chosen by the first Initialize.
    static void ForgetChosenPathForTests();

private:
    explicit Config_Default(std::wstring file) : ConfigImpl(std::move(file)) {}
    static ConfigImpl* Create();
};
