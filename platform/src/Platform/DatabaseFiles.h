#pragma once
// SQLite databases whose files are regular files. SQLite opens a database, the
// rollback journal and write-ahead log beside it, and the log's shared-memory
// index, by their names, with opens that wait on a FIFO until its other end comes
// (the read-only retry after a refused read-write open, the look at a journal left
// behind). A database opened here goes through a file system of our own for
// SQLite, which refuses at once, as a file that cannot be opened, whatever is at
// such a name and is not a regular file, and leaves every other file to SQLite's
// own. One file system for the process, whatever number of library copies it
// holds: SQLite keeps its file systems process-wide.
//
// Paths are UTF-8 file-system paths; ":memory:" is a database in memory.
#include <sqlite3.h>

#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

// sqlite3_open_v2 with the flags (by default sqlite3_open's: read-write, created
// when missing) through the file system that takes regular files only. SQLite's
// result code (SQLITE_CANTOPEN for a refused file); `db` is set as sqlite3_open_v2
// sets it: a connection to close whatever the result, or null.
KXPlatformExport int OpenDatabase(
    const std::string& path, sqlite3** db, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

} // namespace Platform
