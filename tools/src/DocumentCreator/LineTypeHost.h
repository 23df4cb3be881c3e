#pragma once
// What the line-type code asks of the host, in one place: finding a line type by
// name, writing one with its items (over an existing one of that name when asked)
// and the report alerts of its failures.
#include <string>

#include "Api/AttributeTypes.h"
#include "GS/GSTypes.h"

namespace LineTypeHost {

// The index of the line type of that name (the host's own string), 0 when none.
Int16 FindByName(const std::wstring& name);
// The same by the name in the user's code page.
Int16 FindByNarrowName(const std::wstring& name);
// Creates the line type with its items; on APIERR_ATTREXIST writes the same
// definition over the existing one. Releases the definition's handles. The
// header then holds the line type's index.
GSErrCode Write(API_Attribute& attribute, API_AttributeDef& definition);
// A zero-filled handle of `count` items of `size` bytes; null (after the
// "Memory full" alert) when memory is exhausted.
GSHandle NewItems(std::size_t count, std::size_t size);

} // namespace LineTypeHost
