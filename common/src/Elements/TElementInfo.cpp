/*
 * Gives a new record its id and kind in the header.
 */
#include "Elements/TElementInfo.h"

TElementInfo::TElementInfo(const TStringId& id, TElementType type)
{
    header.id = id;
    header.type = type;
}

TElementInfo::~TElementInfo() = default;
