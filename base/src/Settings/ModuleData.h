#pragma once
// The base add-on's module data as user-data documents: reading a named block
// into a document and storing a document under a name (data version 1, platform
// sign 'WW'). The empty name is the add-on's unnamed block.
#include "GS/GSTypes.h"
#include "GS/UniString.h"

#include <string>

class KorvexUserData;

namespace KorvexBase {

// The bytes of the named block as text: the host's code (APIERR_NOMODULEDATA when
// there is no such block), kNewerDataVersion for data version 2 or more, else 0.
GSErrCode ReadModuleText(const GS::UniString& name, std::string& text);

// ReadModuleText's code, else the parse result (0 on success); the document is
// replaced only when the block was read.
GSErrCode ReadModuleData(const GS::UniString& name, KorvexUserData& data);
// The host's code of the store; APIERR_MEMFULL when the text finds no memory.
GSErrCode WriteModuleData(const GS::UniString& name, const KorvexUserData& data);

} // namespace KorvexBase
