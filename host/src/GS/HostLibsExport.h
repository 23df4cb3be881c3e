#pragma once
// Marks what the host libraries (libKorvex_HostLibs.so) export to the host and to
// the add-ons. Everything else is hidden.
#define KXHostLibsExport __attribute__((visibility("default")))
