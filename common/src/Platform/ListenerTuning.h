#pragma once
// Options for the listening sockets of the HTTP server that the socket class does
// not set itself. Connections accepted afterwards inherit them from the listener.
#include "DLLExport.h"

namespace Network {
class NetAddress;
}

namespace Platform {

// Switches Nagle's algorithm off (TCP_NODELAY) on this process's listening socket
// bound to the address and port, so that answers on kept-alive connections are
// not held back until the peer's delayed acknowledgement. False when no such
// listening socket was found.
DLLExport bool SetNoDelayOnListener(const Network::NetAddress& localAddress);

} // namespace Platform
