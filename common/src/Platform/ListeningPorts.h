#pragma once
// Whether some process of this machine listens on a TCP port, read from the
// kernel's TCP tables (IPv6, then IPv4).
#include "Library/DLLExport.h"

namespace Platform {

// True when a socket listens on the port on any local address; a table that
// cannot be read counts as the port being taken.
DLLExport bool IsTcpPortListening(int port);

} // namespace Platform
