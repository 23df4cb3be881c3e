#pragma once
// Cropping a drawing of the SVG dialect to the box of its clip file: the elements
// wholly outside the box are removed, paths partly outside lose the subpaths
// outside, a block reference with anything outside goes as a whole (its symbol
// stays), and groups stay even when emptied. The result is written beside the
// drawing as "<name>_cropped.svg"; the drawing itself is not changed.
#include <string>

#include "Library/DLLExport.h"

class MKXProgressListener;

enum class CropOutcome {
    NotCropped, // no clip file, or one with fewer than four numbers: nothing written
    Cropped,    // the cropped copy was written
    Failed,     // the drawing could not be read, the walk was cancelled or the copy not written
                // (logged); no copy left behind
};

struct CropResult {
    CropOutcome outcome = CropOutcome::NotCropped;
    // The path of the cropped copy (set whenever the drawing was read).
    std::wstring croppedPath;
};

// The drawing's path without its extension, followed by "_cropped.svg".
DLLExport std::wstring CroppedDrawingPath(const std::wstring& path);

// Crops the drawing at the path. Every "svg" element of the file is measured and
// clipped first, and the copy is written once with all their removals.
DLLExport CropResult CropDrawing(const std::wstring& path, MKXProgressListener& listener);
