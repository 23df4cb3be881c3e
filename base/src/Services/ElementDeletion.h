#pragma once
// Deleting elements by GUID in one host call.
#include <vector>

#include "Api/ApiGuid.h"
#include "GS/GSTypes.h"

namespace KorvexBase {

// Deletes the elements (headers of that element type) in one ACAPI_Element_Delete
// call: its result, or APIERR_MEMFULL when the header block cannot be made.
GSErrCode DeleteElements(const std::vector<API_Guid>& elements, Int32 type);

} // namespace KorvexBase
