#include "Platform/TrustAnchors.h"

#include <cstdlib>

#include <unistd.h>

namespace Platform {

std::vector<std::string> TrustAnchorFiles()
{
    static const char* const systemBundle = "/etc/ssl/certs/ca-certificates.crt";
    std::vector<std::string> files;
    if (access(systemBundle, R_OK) == 0)
        files.push_back(systemBundle);
    const char* extra = std::getenv(ExtraCaFileVariable);
    if (extra != nullptr && *extra != '\0' && access(extra, R_OK) == 0)
        files.push_back(extra);
    return files;
}

} // namespace Platform
