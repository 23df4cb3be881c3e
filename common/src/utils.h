#pragma once
// CUtils: the static utilities of the library, gathered from the classes that
// hold each group, so that callers write CUtils::Name for all of them.
#include "Crypto/CryptUtils.h"
#include "TextConversions.h"
#include "TextUtils.h"
#include "ModuleQueries.h"

class DLLExport CUtils : public CTextConversions, public CTextUtils, public CModuleQueries, public CCryptUtils {
};
