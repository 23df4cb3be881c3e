#pragma once
// CUtils: the static utilities of the library, gathered from the classes that
// hold each group, so that callers write CUtils::Name for all of them.
#include "CrashHandling.h"
#include "Crypto/CryptUtils.h"
#include "DialogUtils.h"
#include "FileUtils.h"
#include "ImageSizes.h"
#include "ModuleQueries.h"
#include "PathUtils.h"
#include "ProcessUtils.h"
#include "TextConversions.h"
#include "TextUtils.h"
#include "Zip/ZipUtils.h"

class DLLExport CUtils : public CTextConversions, public CTextUtils, public CModuleQueries, public CPathUtils,
                         public CFileUtils, public CProcessUtils, public CDialogUtils, public CCrashHandling,
                         public CCryptUtils, public CImageSizes, public CZipUtils {
};
