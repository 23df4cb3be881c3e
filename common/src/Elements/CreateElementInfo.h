#pragma once
// Makes the element record of a kind: the thirteen kinds of walls, slabs, columns,
// beams, roofs, shells, doors, windows, skylights, lamps, objects, openings and
// zones. Any other kind throws KXException "Unsupported element type".
#include <memory>

#include "Elements/TElementInfo.h"
#include "Elements/TElementType.h"
#include "Formats/TStringId.h"
#include "Library/DLLExport.h"

// The new record, owned by the caller. Walls, slabs, roofs and shells keep the
// minimum opening size for the host side; the other kinds ignore it.
DLLExport std::unique_ptr<TElementInfo> CreateElementInfo(TElementType type, const TStringId& id, double minOpeningSize);
