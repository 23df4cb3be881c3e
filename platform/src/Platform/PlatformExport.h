#pragma once
// Marks what libKorvex_Platform.so exports: the process-wide platform layer that
// the host and every copy of the common library share. Everything else is hidden.
#define KXPlatformExport __attribute__((visibility("default")))
