#pragma once
// The output stream of a stream member (ZipFile::AddFile): counts the
// uncompressed bytes the caller writes and passes them to the member's data
// writer. Finish (or Close) completes the member: the data ends, the data
// descriptor follows, and the archive writes its central directory after it.
// Releasing the stream unfinished finishes it as a fallback, logging failures.
#include <cstdint>
#include <memory>

#include "Library/DLLExport.h"
#include "Streams/CountingOutputStream.h"
#include "Zip/ZipEntryRecord.h"

class BufferedOutputStream;
class FileOutputStream;
class ZipFile;
class ZipFileMemberDataOutputStream;

class DLLExport ZipFileMemberOutputStream : public CountingOutputStream {
public:
    // `fileOutput` buffers `file`; `base` is the file position where its count 0 lies.
    ZipFileMemberOutputStream(ZipFile* archive, std::unique_ptr<FileOutputStream> file,
        std::unique_ptr<BufferedOutputStream> fileOutput, int64_t base,
        std::unique_ptr<ZipFileMemberDataOutputStream> dataWriter, const ZipEntryRecord& entry);
    ~ZipFileMemberOutputStream() override;
    ZipFileMemberOutputStream(const ZipFileMemberOutputStream&) = delete;
    ZipFileMemberOutputStream& operator=(const ZipFileMemberOutputStream&) = delete;

    void Write(const char* data, size_t size) override;
    // Completes the member (see Finish).
    void Close() override;
    void Flush() override;

    // Completes the member and reports every failure. After a failure the archive
    // is as it was before the member was started. Later calls do nothing.
    void Finish();
    bool IsFinished() const { return m_finished; }

private:
    void WriteDataDescriptor();
    void Abandon();

    ZipFile* m_archive;
    // Destroyed in reverse order: the data writer, then the buffer, then the file.
    std::unique_ptr<FileOutputStream> m_file;
    std::unique_ptr<BufferedOutputStream> m_fileOutput;
    int64_t m_base;
    std::unique_ptr<ZipFileMemberDataOutputStream> m_dataWriter;
    ZipEntryRecord m_entry;
    bool m_finished;
};
