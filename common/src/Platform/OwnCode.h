#pragma once
// Which code is the suite's own: the module (program or shared object) that holds
// this library, and every loaded module whose file name contains "korvex" in any
// case (the add-ons, the library under its own name, the host stand-in).

namespace Platform {

// Re-reads the code ranges of the own modules when modules were loaded or unloaded
// since the last call. Not async-signal-safe; cheap when nothing changed.
void RefreshOwnCodeRanges();

// True when the address lies in the code of an own module, as of the last refresh.
// Async-signal-safe: reads a table and takes no lock.
bool IsOwnCodeAddress(const void* address);

} // namespace Platform
