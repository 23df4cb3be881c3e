#pragma once
// Finding a worksheet database of the project by its name, as add-ons do through
// the host's database selectors.
#include "Api/ProjectTypes.h"
#include "GS/GSTypes.h"
#include "GS/UniString.h"

// Looks through the host's worksheet databases ('GWDI', then 'GDBI' for each) for
// the first whose name equals `name` exactly: 0 with its record, the host's code
// of a failing call, or APIERR_BADNAME when none has that name.
GSErrCode FindWorksheetByName(const GS::UniString& name, Host::DatabaseInfo& database);
