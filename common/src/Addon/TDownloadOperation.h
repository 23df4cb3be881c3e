#pragma once
// What the file routes do with one file: process it (the add-on's directory
// processing) or save it where the user chooses.
#include <string>

struct TDownloadOperation {
    static constexpr int Process = 0;
    static constexpr int Save = 1;

    int operation = Process;
    // The name the save dialog proposes.
    std::wstring fileName;
};
