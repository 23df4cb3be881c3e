/*
 * Wraps one C stream for a location. ReadBin and WriteBin need a successful Open first, and after
 * Close the object can be opened again. GetDataLength asks by path and needs no open stream.
 */
#include "IO/File.h"

#include <cerrno>
#include <sys/stat.h>

#include "Api/ErrorCodes.h"
#include "Platform/FileAccess.h"
#include "Platform/ProcessStop.h"

namespace IO {

GSErrCode File::Open(OpenMode mode)
{
    // Opening twice is refused, since a second stream would overwrite the pointer to the first.
    if (m_file != nullptr || m_location.IsEmpty())
        return APIERR_BADPARS;
    // A file to write may be a device or a FIFO that has a reader: written where
    // it stands, waiting for the reader until the process stops.
    if (mode == OpenMode::Read)
        m_file = Platform::OpenRegularStream(m_location.ToUtf8Path(), "rb");
    else
        m_file = Platform::OpenStreamToWrite(m_location.ToUtf8Path(), mode == OpenMode::Write ? "wb" : "ab",
            &Platform::ProcessStop::Descriptor);
    m_lastError = m_file == nullptr ? errno : 0;
    return m_file == nullptr ? APIERR_GENERAL : NoError;
}

GSErrCode File::Close()
{
    if (m_file == nullptr)
        return NoError;
    // Buffered bytes are flushed here, so a write error may show only now. The destructor drops
    // this answer; a writer who needs it must call Close.
    const int closed = std::fclose(m_file);
    // Cleared even after a failure, because the stream is gone either way and must not be closed
    // twice.
    m_file = nullptr;
    m_lastError = closed == 0 ? 0 : errno;
    return closed == 0 ? NoError : APIERR_GENERAL;
}

GSErrCode File::ReadBin(void* buffer, std::size_t size, std::size_t* read)
{
    if (m_file == nullptr || (buffer == nullptr && size > 0))
        return APIERR_BADPARS;
    const std::size_t got = std::fread(buffer, 1, size, m_file);
    if (read != nullptr)
        *read = got;
    // A short read at the end of the file is no error: 10 bytes of 64 answer NoError with `read`
    // at 10.
    m_lastError = std::ferror(m_file) ? errno : 0;
    return m_lastError == 0 ? NoError : APIERR_GENERAL;
}

GSErrCode File::WriteBin(const void* buffer, std::size_t size)
{
    if (m_file == nullptr || (buffer == nullptr && size > 0))
        return APIERR_BADPARS;
    const bool written = std::fwrite(buffer, 1, size, m_file) == size;
    m_lastError = written ? 0 : errno;
    return written ? NoError : APIERR_GENERAL;
}

GSErrCode File::GetDataLength(UInt64* length) const
{
    struct stat status {};
    if (length == nullptr)
        return APIERR_BADPARS;
    if (stat(m_location.ToUtf8Path().c_str(), &status) != 0)
        return APIERR_GENERAL;
    *length = static_cast<UInt64>(status.st_size);
    return NoError;
}

} // namespace IO
