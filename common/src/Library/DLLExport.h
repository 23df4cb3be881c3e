#pragma once
// Marks what the shared library exports. Everything else is hidden, so the
// exported interface is a deliberate list.
#define DLLExport __attribute__((visibility("default")))
