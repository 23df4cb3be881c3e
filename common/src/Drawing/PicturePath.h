#pragma once
// Where the picture that a drawing names stands. Drawings come from outside, so a
// picture name is taken only as a relative name without ".." (no root, no drive,
// no URL), looked up in the drawing's folder, and the file found must stay inside
// that folder once links are followed. Drawing packages are made on systems whose
// file names ignore letter case: when the exact name does not exist, a name that
// matches without regard to case is taken.
#include <string>

#include "Library/DLLExport.h"

namespace PicturePath {

// The path of the picture for the name written in the drawing at drawingPath.
// Empty, with the reason in `refusal`, when the name is refused. A name that is
// not found is kept joined to the drawing's folder. Without a drawing path no
// folder is searched and an acceptable name is returned as written.
DLLExport std::wstring Resolve(const std::wstring& name, const std::wstring& drawingPath, std::string& refusal);

} // namespace PicturePath
