#pragma once
// A handle on the configuration: each handle owns a fresh store made by the
// registered factory (Config_Default or, when none was registered, Config_Dummy),
// so it sees every change written before it was opened.
#include <string>

#include "Library/DLLExport.h"

class ConfigImpl;

class DLLExport Config {
public:
    Config();
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // The store; throws std::runtime_error when the store was never reset.
    ConfigImpl& operator()();
    // The store, untested.
    ConfigImpl* operator->() { return m_impl; }

    // <ProgramData>/Korvex/<module id>/<user id>/, computed once per process.
    static std::wstring GetUserDataDir();
    static std::wstring GetProgramDataKorvexPath();
    // The module folder, without a final separator.
    static std::wstring GetDLLPath();
    static std::wstring GetLocalizationDirPath();
    // The bridge executable in the module folder.
    static std::wstring GetCEFBinaryPath();
    static void SetCEFBinarySubfolder(const std::wstring& subfolder);
    static int GetMinidumpType();

    // Test hook: forgets the user data folder computed so far.
    static void ForgetUserDataDirForTests();

private:
    ConfigImpl* m_impl;
};
