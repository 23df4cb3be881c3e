#pragma once
// Facts about the running process and the machine: ids of the process and the
// calling thread, the most descriptors it may have open, the name of the user the process runs as and the account's home
// folder (Platform/UserAccount.h), and the computer's fully qualified DNS name.
#include <string>

#include "Library/DLLExport.h"
#include "Platform/UserAccount.h"

namespace Platform {

DLLExport int CurrentProcessId();
// The kernel's id of the calling thread (as shown in /proc/<pid>/task).
DLLExport long long CurrentThreadId();

// The most descriptors the process may have open (its soft limit); -1 when it
// has no limit or the limit cannot be read.
DLLExport long long OpenDescriptorLimit();

// The host name resolved to its canonical, fully qualified form through the local
// resolver; empty when the host name cannot be read or resolved.
DLLExport std::string ComputerDnsName();

} // namespace Platform
