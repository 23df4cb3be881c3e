#pragma once
// The options of one run of the native signer, in the order its command line
// takes them, and that command line as an argument vector: the program is run
// with the vector itself, never through a shell, so a value is always one
// argument, whatever blanks or option-like text it holds.
#include <string>
#include <vector>

struct NativeSignerParameters {
    std::wstring input;
    std::wstring directory;
    std::wstring filelist;
    std::wstring output;
    std::wstring image;
    std::wstring thumbprint;
    std::wstring reason;
    std::wstring location;
    std::wstring contact;
    std::wstring config;
    bool consoleOutput = false;
    bool includeSignatureText = false;
    // -1: not passed.
    int remainingTimeStamps = -1;
    int monthlyLimit = -1;
    std::wstring resetDate;
    std::wstring language;
};

// The executable, then for every text that is set its option and value, both
// flags with "true" or "false", and the counts that are not -1, in the order of
// the fields.
std::vector<std::wstring> NativeSignerArguments(const std::wstring& executable,
    const NativeSignerParameters& parameters);
