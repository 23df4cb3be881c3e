#pragma once
// The machine identifier: a text that identifies the computer and the user on it
// (the user name, the system's product id and facts about the operating system,
// the base boards and the first local fixed disk), and the per-machine secret of
// each plug-in derived from it. The identifier itself never leaves the process.
//
// The identifier is cached once it holds the machine's facts; while the facts
// cannot be reached it is the user and product-id part alone, and the next call
// tries again. Callers on any thread may ask at the same time.
#include <string>

#include "Library/DLLExport.h"

class DLLExport PCUIDGenerator {
public:
    PCUIDGenerator() = delete;

    // The setting that holds the fixed suffix of plug-in secrets, and its default.
    static constexpr const char* SecretSuffixKey = "plugin_secret_suffix";
    static constexpr const char* DefaultSecretSuffix = "Korvex_Plugin_Guard";

    // "User:" + the login name + "ProductID:" + the product id.
    static std::wstring GetUserAndProductID();
    // The identifier: every UTF-16 unit of the collected text narrowed to its low 8 bits.
    static std::string GetUID();
    // The secret of the plug-in whose library path is given: 128 lower-case
    // hexadecimal digits of the SHA-512 of the plug-in name (UTF-8), the identifier
    // and the suffix setting.
    static std::string GetSecretForPlugin(const std::wstring& pluginPath);
    // Waits for the identifier worker, if one runs: before the library copy is
    // unloaded, no thread of it may still run.
    static void JoinWorker();
    // Test hook: waits for a running identifier worker, then forgets the cached
    // identifier, the worker's result and the identifier of secrets.
    static void ForgetForTests();

private:
    // The identifier and whether it holds the machine's facts (and so is cached).
    static std::string ComputeUID(bool& complete);
    // The identifier worker's result, waiting about a second for a worker that
    // this call may start; empty when it was not done in time.
    static std::string WaitForUID(bool& complete);
    static void RunWorker(void*);
    // The plug-in name in a library path: after the last '\', without the last
    // extension, and after the first "Plugin_" when it holds one.
    static std::wstring GetPluginName(const std::wstring& pluginPath);
};
