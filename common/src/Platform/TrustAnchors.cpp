#include "Platform/TrustAnchors.h"

#include <cstdlib>

#include <unistd.h>

#include <mbedtls/x509_crt.h>

#include "Platform/FileReads.h"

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

bool AddTrustAnchors(mbedtls_x509_crt& chain)
{
    bool whole = true;
    for (const std::string& file : TrustAnchorFiles()) {
        std::string bytes;
        const FileRead read = ReadWholeFileWatchingStop(file, bytes, FileBounds::DocumentBytes);
        whole = whole && read != FileRead::Stopped;
        if (read != FileRead::Read)
            continue;
        // PEM text is parsed with its terminating NUL, DER bytes without one.
        const size_t length = bytes.find("-----BEGIN ") != std::string::npos ? bytes.size() + 1 : bytes.size();
        mbedtls_x509_crt_parse(&chain, reinterpret_cast<const unsigned char*>(bytes.c_str()), length);
    }
    return whole;
}

} // namespace Platform
