/*
 * Reads a file through two routes that share one position: Read goes through the C runtime's
 * buffer, ReadSpread goes straight to the descriptor. m_position is the common truth, and MoveTo
 * keeps the C stream in step with it. Open must succeed before any reading or moving, which
 * OpenedFile enforces; Close makes the object ready for another Open.
 */
#include "Streams/FileInputStream.h"

#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "Streams/FileOpen.h"
#include "Diagnostics/exceptions.h"

namespace {

std::string WithNumber(const char* text, int number)
{
    return text + std::to_string(number);
}

} // namespace

FileInputStream::FileInputStream()
    : m_file(nullptr)
    , m_size(0)
    , m_position(0)
{
}

FileInputStream::FileInputStream(const std::wstring& path)
    : FileInputStream()
{
    Open(path, false);
}

FileInputStream::~FileInputStream()
{
    Close();
}

void FileInputStream::Open(const std::wstring& path, bool createIfMissing)
{
    if (m_file != nullptr)
        throw KXException(0, "File input stream is already opened");
    const std::string name = StreamFiles::PathText(path);
    struct stat info {};
    const bool exists = stat(name.c_str(), &info) == 0;
    if (!exists && !createIfMissing)
        throw KXException(errno, "Failed to read file info");
    // Only a regular file is read: a FIFO in a file's place would hold the open
    // until a writer came.
    FILE* file = exists ? StreamFiles::OpenStdioFile(path, "rb") : StreamFiles::OpenStdioFile(path, "wb+");
    // The size comes from the opened file itself, because the path may have changed since the stat
    // above. errno is saved before fclose can overwrite it.
    if (file == nullptr || fstat(fileno(file), &info) != 0) {
        const int error = errno;
        if (file != nullptr)
            std::fclose(file);
        throw KXException(error, ("Failed to open file input stream" + name).c_str());
    }
    // The members change only after every check has passed, so a failed Open leaves the object
    // closed.
    m_file = file;
    m_size = info.st_size;
    m_position = 0;
}

FILE* FileInputStream::OpenedFile() const
{
    if (m_file == nullptr)
        throw KXException(0, "File input stream is not opened");
    return m_file;
}

int64_t FileInputStream::Read(void* buffer, size_t size)
{
    FILE* file = OpenedFile();
    // fread returns 0 for a size of 0 too, which would otherwise be taken for an error below.
    if (size == 0)
        return 0;
    const size_t count = std::fread(buffer, 1, size, file);
    if (count == 0) {
        if (std::feof(file))
            return -1;
        throw KXException(0, WithNumber("File input stream read error", std::ferror(file)).c_str());
    }
    m_position += static_cast<int64_t>(count);
    return static_cast<int64_t>(count);
}

int64_t FileInputStream::ReadSpread(const std::vector<Piece>& pieces)
{
    FILE* file = OpenedFile();
    // One read takes at most IOV_MAX pieces; the rest are left for the next.
    std::vector<iovec> vectors;
    vectors.reserve(std::min<size_t>(pieces.size(), IOV_MAX));
    for (size_t i = 0; i < pieces.size() && i < IOV_MAX; ++i)
        vectors.push_back(iovec{pieces[i].data, pieces[i].size});
    ssize_t count = 0;
    // A signal can interrupt the read before any byte arrives; it is then simply repeated.
    do {
        count = preadv(fileno(file), vectors.data(), static_cast<int>(vectors.size()), static_cast<off_t>(m_position));
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        throw KXException(errno, "File input stream read error");
    if (count == 0)
        return vectors.empty() ? 0 : -1;
    // preadv moves neither the descriptor's offset nor the C stream, so the stream is moved here
    // for the next Read to continue after these bytes.
    MoveTo(m_position + count, "File input stream read error ");
    return count;
}

void FileInputStream::Close()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void FileInputStream::MoveTo(int64_t position, const char* failureText)
{
    FILE* file = OpenedFile();
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
        throw KXException(0, WithNumber(failureText, std::ferror(file)).c_str());
    // Updated only after the seek succeeded, so a failure keeps the old position.
    m_position = position;
}

int64_t FileInputStream::Skip(int64_t count)
{
    OpenedFile();
    // Clamped to 0..size without overflowing for extreme counts.
    int64_t target = 0;
    // The count is compared with the distances to both ends, and the sum is formed only when it
    // lies between them. With size 100 and position 30, a count of 80 goes to 100, -50 goes to 0
    // (returning -30) and 10 goes to 40.
    if (count >= m_size - m_position)
        target = m_size;
    else if (count <= -m_position)
        target = 0;
    else
        target = m_position + count;
    const int64_t start = m_position;
    MoveTo(target, "File input stream skip failed ");
    return m_position - start;
}

int64_t FileInputStream::Available()
{
    OpenedFile();
    return m_size - m_position;
}

void FileInputStream::Reset()
{
    Seek(0);
}

int64_t FileInputStream::Seek(int64_t position)
{
    MoveTo(std::clamp<int64_t>(position, 0, m_size), "File input stream seek failed ");
    return m_position;
}
