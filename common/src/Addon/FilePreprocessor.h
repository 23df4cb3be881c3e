#pragma once
// Prepares a downloaded folder for the add-on's processing: each cadastral VFK
// file becomes a drawing file of the suite's SVG dialect, drawn at the scale of
// the folder's drawings (the last ".svg" file's last document; 1 without one),
// and is cropped to the box of the drawing's clip file when there is one. The
// cropped copy ("_cropped.svg") then takes the place of the VFK file and of the
// converted drawing; without a clip file both stay.
//
// Nothing fails the run: a VFK file that cannot be read is skipped, and any
// error ends the run with a log line, every file handled so far keeping its new
// state. Stateless; one object per run.
#include <string>

#include "Library/DLLExport.h"

class DLLExport FilePreprocessor {
public:
    // Always true.
    bool PreprocessFilesOfDirectory(const std::wstring& folder);
    // Converts the VFK file into the drawing `svgPath` (the VFK path with ".svg"
    // for everything from its last '.'); false when the file cannot be read or
    // the drawing not written.
    bool ConvertVfkToSvg(const std::wstring& vfkPath, std::wstring& svgPath, int scale);

private:
    // The drawing scale of the folder's ".svg" files.
    static int ReadDrawingScale(const std::wstring& folder);
    void ConvertAndCrop(const std::wstring& vfkPath, int scale);
    static bool EndsWith(const std::wstring& path, const std::wstring& suffix);
};
