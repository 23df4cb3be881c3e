#pragma once
// The certificates that client TLS connections trust: the system's CA bundle and,
// when the environment variable KORVEX_EXTRA_CA_FILE names one, the certificates of
// that PEM file as well. Personal certificates ("MY") hold no trust anchors here.
#include <string>
#include <vector>

namespace Platform {

inline constexpr const char* ExtraCaFileVariable = "KORVEX_EXTRA_CA_FILE";

// The PEM files to read, in order; files that do not exist are left out.
std::vector<std::string> TrustAnchorFiles();

} // namespace Platform
