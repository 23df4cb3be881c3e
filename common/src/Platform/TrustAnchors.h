#pragma once
// The certificates that client TLS connections trust: the system's CA bundle and,
// when the environment variable KORVEX_EXTRA_CA_FILE names one, the certificates of
// that PEM file as well. Personal certificates ("MY") hold no trust anchors here.
#include <string>
#include <vector>

struct mbedtls_x509_crt;

namespace Platform {

inline constexpr const char* ExtraCaFileVariable = "KORVEX_EXTRA_CA_FILE";

// The PEM files to read, in order; files that do not exist are left out.
std::vector<std::string> TrustAnchorFiles();

// Adds the certificates of every trust anchor file to the chain, as
// mbedtls_x509_crt_parse_file would, reading each through the platform layer: a
// file that cannot be read whole (not a regular file, larger than a document may
// be) adds nothing. False when the calling thread's stop cut a read short: the
// chain then lacks what that file holds, and must not be kept for later.
bool AddTrustAnchors(mbedtls_x509_crt& chain);

} // namespace Platform
