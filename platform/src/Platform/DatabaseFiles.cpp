#include "Platform/DatabaseFiles.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstring>

namespace Platform {
namespace {

// The name the file system is registered under, once per process.
constexpr const char* kFileSystemName = "korvex-regular-files";

// SQLite's own file system, which does the work for every file let through.
sqlite3_vfs* g_unix = nullptr;

// One open file: what SQLite's own file system made of it follows in the same
// allocation (RealFile), aligned as SQLite aligns the files it allocates (8 bytes).
struct RegularFile {
    sqlite3_file base;
    // The name it was opened by (SQLite keeps it until the file is closed); null for
    // a temporary file.
    const char* name;
    // Whether the shared-memory index beside it has been looked at.
    bool indexLookedAt;
};

static_assert(sizeof(RegularFile) % 8 == 0 && alignof(RegularFile) <= 8);

sqlite3_file* RealFile(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(RegularFile));
}

// Whether something is at the path that is not a regular file (a FIFO, a device, a
// folder, a socket), which SQLite's open could wait on or read without end. A
// missing file is SQLite's to create or to miss.
bool IsThereAndNotRegular(const char* path)
{
    struct stat status {};
    return ::stat(path, &status) == 0 && !S_ISREG(status.st_mode);
}

// The wrapped object of a method's first argument, and where its methods are.
sqlite3_file* Wrapped(sqlite3_file* file)
{
    return RealFile(file);
}
const sqlite3_io_methods* MethodsOf(sqlite3_file* file)
{
    return file->pMethods;
}
sqlite3_vfs* Wrapped(sqlite3_vfs*)
{
    return g_unix;
}
const sqlite3_vfs* MethodsOf(sqlite3_vfs* fileSystem)
{
    return fileSystem;
}

// A method that calls the same method of what its first argument wraps.
template <auto Member, typename Method>
struct Forward;
template <auto Member, typename Result, typename Self, typename... Arguments>
struct Forward<Member, Result (*)(Self*, Arguments...)> {
    static Result Call(Self* self, Arguments... arguments)
    {
        Self* wrapped = Wrapped(self);
        return (MethodsOf(wrapped)->*Member)(wrapped, arguments...);
    }
};
template <typename Class, typename Method>
Method MethodTypeOf(Method Class::*);
template <auto Member>
constexpr auto Forwarded = &Forward<Member, decltype(MethodTypeOf(Member))>::Call;

// The shared-memory index of a write-ahead log, which SQLite opens by its name
// when it first maps it, with a read-only retry that waits on a FIFO.
int MapIndex(sqlite3_file* file, int region, int regionSize, int extend, void volatile** mapped)
{
    auto* own = reinterpret_cast<RegularFile*>(file);
    if (!own->indexLookedAt && own->name != nullptr) {
        if (IsThereAndNotRegular((std::string(own->name) + "-shm").c_str()))
            return SQLITE_IOERR_SHMOPEN;
        own->indexLookedAt = true;
    }
    return Forwarded<&sqlite3_io_methods::xShmMap>(file, region, regionSize, extend, mapped);
}

const sqlite3_io_methods kFileMethods = {
    3,
    Forwarded<&sqlite3_io_methods::xClose>,
    Forwarded<&sqlite3_io_methods::xRead>,
    Forwarded<&sqlite3_io_methods::xWrite>,
    Forwarded<&sqlite3_io_methods::xTruncate>,
    Forwarded<&sqlite3_io_methods::xSync>,
    Forwarded<&sqlite3_io_methods::xFileSize>,
    Forwarded<&sqlite3_io_methods::xLock>,
    Forwarded<&sqlite3_io_methods::xUnlock>,
    Forwarded<&sqlite3_io_methods::xCheckReservedLock>,
    Forwarded<&sqlite3_io_methods::xFileControl>,
    Forwarded<&sqlite3_io_methods::xSectorSize>,
    Forwarded<&sqlite3_io_methods::xDeviceCharacteristics>,
    MapIndex,
    Forwarded<&sqlite3_io_methods::xShmLock>,
    Forwarded<&sqlite3_io_methods::xShmBarrier>,
    Forwarded<&sqlite3_io_methods::xShmUnmap>,
    Forwarded<&sqlite3_io_methods::xFetch>,
    Forwarded<&sqlite3_io_methods::xUnfetch>,
};

// Every file SQLite opens by a name: the database, its journal, its write-ahead
// log. What is there and is not a regular file cannot be opened.
int OpenDatabaseFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* openedFlags)
{
    auto* own = reinterpret_cast<RegularFile*>(file);
    own->base.pMethods = nullptr;
    own->name = name;
    own->indexLookedAt = false;
    if (name != nullptr && IsThereAndNotRegular(name))
        return SQLITE_CANTOPEN;
    sqlite3_file* real = RealFile(file);
    const int result = g_unix->xOpen(g_unix, name, real, flags, openedFlags);
    // SQLite closes a file whose methods are set, even after a failed open.
    if (real->pMethods != nullptr)
        own->base.pMethods = &kFileMethods;
    return result;
}

// Extensions are not loaded through this file system.
void* OpenExtension(sqlite3_vfs*, const char*)
{
    return nullptr;
}
void ExtensionError(sqlite3_vfs*, int size, char* message)
{
    if (size > 0)
        sqlite3_snprintf(size, message, "extensions are not loaded");
}
void (*ExtensionSymbol(sqlite3_vfs*, void*, const char*))(void)
{
    return nullptr;
}
void CloseExtension(sqlite3_vfs*, void*)
{
}

sqlite3_vfs MakeFileSystem()
{
    sqlite3_vfs made{};
    made.iVersion = g_unix->iVersion;
    made.szOsFile = static_cast<int>(sizeof(RegularFile)) + g_unix->szOsFile;
    made.mxPathname = g_unix->mxPathname;
    made.zName = kFileSystemName;
    made.xOpen = OpenDatabaseFile;
    made.xDelete = Forwarded<&sqlite3_vfs::xDelete>;
    made.xAccess = Forwarded<&sqlite3_vfs::xAccess>;
    made.xFullPathname = Forwarded<&sqlite3_vfs::xFullPathname>;
    made.xDlOpen = OpenExtension;
    made.xDlError = ExtensionError;
    made.xDlSym = ExtensionSymbol;
    made.xDlClose = CloseExtension;
    made.xRandomness = Forwarded<&sqlite3_vfs::xRandomness>;
    made.xSleep = Forwarded<&sqlite3_vfs::xSleep>;
    made.xCurrentTime = Forwarded<&sqlite3_vfs::xCurrentTime>;
    made.xGetLastError = Forwarded<&sqlite3_vfs::xGetLastError>;
    made.xCurrentTimeInt64 = Forwarded<&sqlite3_vfs::xCurrentTimeInt64>;
    made.xSetSystemCall = Forwarded<&sqlite3_vfs::xSetSystemCall>;
    made.xGetSystemCall = Forwarded<&sqlite3_vfs::xGetSystemCall>;
    made.xNextSystemCall = Forwarded<&sqlite3_vfs::xNextSystemCall>;
    return made;
}

// Registers the file system on first use; false when SQLite has no file system of
// its own to wrap.
bool FileSystemRegistered()
{
    static sqlite3_vfs fileSystem;
    static const bool registered = [] {
        g_unix = sqlite3_vfs_find("unix");
        if (g_unix == nullptr)
            return false;
        fileSystem = MakeFileSystem();
        return sqlite3_vfs_register(&fileSystem, 0) == SQLITE_OK;
    }();
    return registered;
}

} // namespace

int OpenDatabase(const std::string& path, sqlite3** db, int flags)
{
    if (!FileSystemRegistered()) {
        *db = nullptr;
        return SQLITE_ERROR;
    }
    return sqlite3_open_v2(path.c_str(), db, flags, kFileSystemName);
}

} // namespace Platform
