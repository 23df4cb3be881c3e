/*
 * Lets a caller stream one member into an archive and completes the record behind it. Bytes pass
 * through the counting base class to the data writer, and that count becomes the uncompressed
 * size. Finish ends the data, fills in the entry, writes the descriptor, hands over to the archive
 * and then releases writer, buffer and file. If one of these steps throws, Abandon releases them
 * and has the archive undo the member.
 */
#include "Zip/ZipFileMemberOutputStream.h"

#include "Config/KXLogger.h"
#include "Streams/BufferedOutputStream.h"
#include "Streams/FileOutputStream.h"
#include "Zip/ZipFile.h"
#include "Zip/ZipFileMemberDataOutputStream.h"
#include "Zip/ZipHeaders.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

ZipFileMemberOutputStream::ZipFileMemberOutputStream(ZipFile* archive, std::unique_ptr<FileOutputStream> file,
    std::unique_ptr<BufferedOutputStream> fileOutput, int64_t base,
    std::unique_ptr<ZipFileMemberDataOutputStream> dataWriter, const ZipEntryRecord& entry)
    : CountingOutputStream(*dataWriter, false)
    , m_archive(archive)
    , m_file(std::move(file))
    , m_fileOutput(std::move(fileOutput))
    , m_base(base)
    , m_dataWriter(std::move(dataWriter))
    , m_entry(entry)
    , m_finished(false)
{
}

ZipFileMemberOutputStream::~ZipFileMemberOutputStream()
{
    if (m_finished)
        return;
    // An exception that left a destructor would end the program, so failures are only logged here.
    // Callers who need to know of them must call Finish or Close.
    try {
        Finish();
    } catch (const std::exception& error) {
        KX_LOG(true, "Zip member {0} could not be finished: {1}", m_entry.FullName(), std::string(error.what()));
    } catch (...) {
        KX_LOG(true, "Zip member {0} could not be finished", m_entry.FullName());
    }
}

void ZipFileMemberOutputStream::Write(const char* data, size_t size)
{
    if (m_finished)
        throw KXException(0, "Zip member stream is already finished");
    CountingOutputStream::Write(data, size);
}

void ZipFileMemberOutputStream::Close()
{
    Finish();
}

void ZipFileMemberOutputStream::Flush()
{
}

void ZipFileMemberOutputStream::WriteDataDescriptor()
{
    // If either size reaches 0xFFFFFFFF, both are written with 8 bytes: 4 + 4 + 8 + 8 = 24 instead
    // of 16.
    const bool wide = m_entry.compressedSize >= ZipHeaders::Max32 || m_entry.uncompressedSize >= ZipHeaders::Max32;
    unsigned char descriptor[24];
    CUtils::PutLittleEndian32(descriptor, ZipHeaders::DescriptorSignature);
    CUtils::PutLittleEndian32(descriptor + 4, m_entry.crc32);
    size_t length = 16;
    if (wide) {
        CUtils::PutLittleEndian64(descriptor + 8, m_entry.compressedSize);
        CUtils::PutLittleEndian64(descriptor + 16, m_entry.uncompressedSize);
        length = 24;
    } else {
        CUtils::PutLittleEndian32(descriptor + 8, static_cast<uint32_t>(m_entry.compressedSize));
        CUtils::PutLittleEndian32(descriptor + 12, static_cast<uint32_t>(m_entry.uncompressedSize));
    }
    m_fileOutput->Write(reinterpret_cast<const char*>(descriptor), length);
}

void ZipFileMemberOutputStream::Finish()
{
    if (m_finished)
        return;
    // Set before the work, so that after a failure the destructor does not try again and Write
    // refuses more data.
    m_finished = true;
    if (m_archive == nullptr)
        throw KXException(0, "Invalid stream write end");
    try {
        m_dataWriter->Finish();
        // Taken before the descriptor is written, which would otherwise be counted. With base
        // 1000, 545 bytes counted and data starting at 1045, the size is 500.
        m_entry.compressedSize = static_cast<uint64_t>(m_base + m_fileOutput->GetCount() - m_dataWriter->DataStart());
        m_entry.uncompressedSize = static_cast<uint64_t>(GetCount());
        m_entry.crc32 = m_dataWriter->Crc();
        WriteDataDescriptor();
        m_archive->EndMemberWrite(this, m_entry, *m_fileOutput, m_base);
        // The writer goes before the buffer it writes to, and the buffer before the file. Closing
        // the file explicitly inside the try block lets a failure there be reported.
        m_dataWriter.reset();
        m_fileOutput.reset();
        m_file->Close();
    } catch (...) {
        Abandon();
        throw;
    }
    m_file.reset();
}

void ZipFileMemberOutputStream::Abandon()
{
    ZipFile* archive = m_archive;
    m_archive = nullptr;
    // Whatever the stages still hold may reach the file as they go; the archive
    // then writes its old directory back over it.
    m_dataWriter.reset();
    m_fileOutput.reset();
    m_file.reset();
    // Comes last, when the file is released and this stream can no longer write over what the
    // archive restores.
    archive->AbortMemberWrite(this, m_entry.localHeaderOffset);
}
