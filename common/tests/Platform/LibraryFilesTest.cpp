#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "Platform/LibraryFiles.h"
#include "support/FifoWait.h"
#include "support/TempDir.h"

using korvex::test::EndsWithoutWaitingOnFifo;
using korvex::test::TempDir;
using korvex::test::WriteFile;

namespace {

// The file of the platform layer's library, which this program has loaded.
std::string PlatformLibraryFile()
{
    Dl_info info {};
    EXPECT_NE(0, dladdr(reinterpret_cast<void*>(&Platform::OpenLibrary), &info));
    return info.dli_fname != nullptr ? info.dli_fname : "";
}

// A FIFO in place of a library is refused at once: the loader's own open would
// wait for a writer.
TEST(LibraryFiles, AFifoInPlaceOfALibraryIsRefusedAtOnce)
{
    TempDir dir("korvex-library-files");
    const std::string fifo = (dir / "A0.apx").string();
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const int flags : {RTLD_NOW | RTLD_LOCAL, RTLD_NOW | RTLD_NOLOAD}) {
        SCOPED_TRACE(flags);
        void* library = reinterpret_cast<void*>(1);
        std::string reason;
        EXPECT_TRUE(EndsWithoutWaitingOnFifo(fifo, [&] { library = Platform::OpenLibrary(fifo, flags, reason); }))
            << "the load waited";
        EXPECT_EQ(nullptr, library);
        EXPECT_EQ("not a regular file", reason);
    }
}

TEST(LibraryFiles, WhatIsNoLoadableFileIsRefusedWithItsReason)
{
    TempDir dir("korvex-library-files");
    WriteFile(dir / "text.apx", "not a shared object");
    const struct {
        std::string path;
        std::string reason; // the start of the reason
    } cases[] = {
        {"libKorvex_Platform.so", "not a path to a file"},
        {(dir / "missing.apx").string(), "No such file or directory"},
        {dir.Path().string(), "Is a directory"},
        {(dir / "text.apx").string(), (dir / "text.apx").string() + ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_EQ(nullptr, Platform::OpenLibrary(c.path, RTLD_NOW | RTLD_LOCAL, reason));
        EXPECT_EQ(c.reason, reason.substr(0, c.reason.size())) << reason;
    }
}

// A library file is loaded by its path, as the loader has it: the handle is that of
// the library already loaded from the same file.
TEST(LibraryFiles, ALibraryIsLoadedByItsPath)
{
    const std::string file = PlatformLibraryFile();
    ASSERT_NE(std::string::npos, file.find('/')) << file;
    std::string reason;
    void* library = Platform::OpenLibrary(file, RTLD_NOW | RTLD_NOLOAD, reason);
    ASSERT_NE(nullptr, library) << reason;
    void* loaded = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(loaded, library);
    dlclose(loaded);
    dlclose(library);
}

} // namespace
