#pragma once
// CUtils: the static utilities of the library, gathered from the classes that
// hold each group, so that callers write CUtils::Name for all of them.
#include "Diagnostics/CrashHandling.h"
#include "Crypto/CryptUtils.h"
#include "Files/DialogUtils.h"
#include "Files/FileUtils.h"
#include "Formats/ImageSizes.h"
#include "Files/ModuleQueries.h"
#include "Files/PathUtils.h"
#include "Files/ProcessUtils.h"
#include "Text/TextConversions.h"
#include "Text/TextUtils.h"
#include "Zip/ZipUtils.h"

class DLLExport CUtils : public CTextConversions, public CTextUtils, public CModuleQueries, public CPathUtils,
                         public CFileUtils, public CProcessUtils, public CDialogUtils, public CCrashHandling,
                         public CCryptUtils, public CImageSizes, public CZipUtils {
};
