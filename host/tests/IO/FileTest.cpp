#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Api/ErrorCodes.h"
#include "IO/File.h"
#include "IO/Location.h"

namespace {

namespace fs = std::filesystem;

class FileInPlace : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/korvex-host-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Opens the file at the path for writing, writes the bytes and closes it:
    // the first code that is not NoError, else NoError.
    static GSErrCode WriteWhole(const fs::path& path, IO::File::OpenMode mode, const std::string& bytes)
    {
        IO::File file(IO::Location(path.string()));
        GSErrCode result = file.Open(mode);
        if (result == NoError)
            result = file.WriteBin(bytes.data(), bytes.size());
        const GSErrCode closed = file.Close();
        return result != NoError ? result : closed;
    }

    fs::path m_folder;
};

// A device, or a FIFO that has a reader, takes the bytes where it stands, in
// either mode that writes: never replaced (a link to /dev/null stays a link to
// the device). A FIFO that nobody reads is refused at once.
TEST_F(FileInPlace, WritesGoIntoADeviceOrAFifoThatHasAReader)
{
    const fs::path link = m_folder / "null-link";
    fs::create_symlink("/dev/null", link);
    const fs::path fifo = m_folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string block(256 * 1024, 'x');
    for (const IO::File::OpenMode mode : {IO::File::OpenMode::Write, IO::File::OpenMode::Append}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(WriteWhole(link, mode, block), NoError);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_character_file(link));

        IO::File unread(IO::Location(fifo.string()));
        EXPECT_EQ(unread.Open(mode), APIERR_GENERAL);
        EXPECT_EQ(unread.LastSystemError(), ENXIO);

        // The reader's end is open before the write begins, and read on a thread of its own.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        size_t received = 0;
        std::thread reading([&] {
            char buffer[65536];
            for (int idle = 0; idle < 1500;) {
                pollfd entry{reader, POLLIN, 0};
                poll(&entry, 1, 10);
                const ssize_t count = read(reader, buffer, sizeof buffer);
                if (count > 0)
                    received += static_cast<size_t>(count);
                else if (count == 0 && received > 0)
                    break; // the writer closed its end
                else
                    ++idle;
            }
        });
        EXPECT_EQ(WriteWhole(fifo, mode, block), NoError);
        reading.join();
        close(reader);
        EXPECT_EQ(received, block.size());
        EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    }
}

} // namespace
