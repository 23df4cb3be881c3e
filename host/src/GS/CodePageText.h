#pragma once
// Byte text in a named code page (iconv names such as "CP1250") to UTF-16 and
// back. Bytes the code page does not define become U+00xx; characters it cannot
// hold become '?'. The host's default code page is the ANSI code page of the
// platform: KORVEX_ANSI_CODEPAGE when set, else Windows-1250.
#include <string>
#include <string_view>

#include "GS/HostLibsExport.h"

namespace GS {

KXHostLibsExport std::string DefaultCodePage();
KXHostLibsExport std::u16string DecodeCodePage(std::string_view bytes, const std::string& codePage);
KXHostLibsExport std::string EncodeCodePage(std::u16string_view text, const std::string& codePage);

} // namespace GS
