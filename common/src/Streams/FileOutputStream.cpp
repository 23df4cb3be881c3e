/*
 * Writes a file through a C stream that the constructor opens in one of three modes. Write, Flush
 * and Seek go through OpenedFile, which throws once Close has cleared the pointer. Call Close to
 * learn of a late write failure: the destructor closes as well but ignores the result.
 */
#include "Streams/FileOutputStream.h"

#include <cerrno>

#include "Streams/FileOpen.h"
#include "Diagnostics/exceptions.h"

FileOutputStream::FileOutputStream(const std::wstring& path, TFileOpenMode mode)
    : m_file(nullptr)
{
    const std::string name = StreamFiles::PathText(path);
    if (mode == EAppend) {
        // "rb+" neither creates nor truncates, so a missing file fails. The move to the end
        // happens once, so after Seek(0) writes replace the old content, which mode "ab" would not
        // allow.
        m_file = StreamFiles::OpenStdioFileToWrite(path, "rb+");
        if (m_file != nullptr && fseeko(m_file, 0, SEEK_END) != 0) {
            const int error = errno;
            // The destructor does not run when a constructor throws, so the file is closed here.
            std::fclose(m_file);
            throw KXException(error, ("Failed to open file input stream" + name).c_str());
        }
    } else if (mode == ECreateNew) {
        // Exclusive creation: an existing file is refused without a gap between
        // the test and the creation.
        m_file = StreamFiles::OpenStdioFileToWrite(path, "wbx");
        if (m_file == nullptr && errno == EEXIST)
            throw KXException(0, ("File output stream file already exists" + name).c_str());
    } else {
        m_file = StreamFiles::OpenStdioFileToWrite(path, "wb");
    }
    if (m_file == nullptr)
        throw KXException(errno, ("Failed to open file input stream" + name).c_str());
}

FileOutputStream::~FileOutputStream()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

FILE* FileOutputStream::OpenedFile() const
{
    if (m_file == nullptr)
        throw KXException(0, "File output stream already closed");
    return m_file;
}

void FileOutputStream::Write(const char* data, size_t size)
{
    FILE* file = OpenedFile();
    while (size > 0) {
        const size_t written = std::fwrite(data, 1, size, file);
        if (written == 0)
            throw KXException(std::ferror(file), "Failed to write all data to file outptu stream");
        // fwrite may take only part of the data; the loop goes on with the rest.
        data += written;
        size -= written;
    }
}

void FileOutputStream::Close()
{
    if (m_file == nullptr)
        return;
    FILE* file = m_file;
    // Cleared before fclose, which releases the stream even when it fails, so the destructor
    // cannot close it a second time.
    m_file = nullptr;
    if (std::fclose(file) != 0)
        throw KXException(errno, "Failed to close file output stream");
}

void FileOutputStream::Flush()
{
    if (std::fflush(OpenedFile()) != 0)
        throw KXException(errno, "Failed to flush file output stream");
}

void FileOutputStream::Seek(int64_t position)
{
    if (fseeko(OpenedFile(), static_cast<off_t>(position), SEEK_SET) != 0)
        throw KXException(errno, "Failed to seek to desired position");
}
