#pragma once
// The TCP ports on which a process listens, read from the kernel's tables: only
// that process's own sockets count, not those of other processes (other tests,
// peers) that may hold the same port a moment later.
#include <set>

#include <sys/types.h>

namespace korvex::test {

// The ports of the process's listening sockets (IPv4 and IPv6); empty when its
// descriptors cannot be read (it has ended).
std::set<int> ListeningPorts(pid_t pid);

} // namespace korvex::test
