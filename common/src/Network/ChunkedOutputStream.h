#pragma once
// Writes a body in the chunked transfer coding: every write becomes one chunk
// (its length in hexadecimal, CR LF, the data, CR LF) and closing writes the last
// chunk. The target is borrowed; closing the stream flushes and closes it.
#include <string>

#include "Library/DLLExport.h"
#include "Streams/OutputStream.h"

class DLLExport ChunkedOutputStream : public OutputStream {
public:
    // A chunk longer than this (in all) is reported to the debugger output.
    static constexpr size_t LargeChunkWarning = 65536;

    explicit ChunkedOutputStream(OutputStream* target);
    ~ChunkedOutputStream() override;
    ChunkedOutputStream(const ChunkedOutputStream&) = delete;
    ChunkedOutputStream& operator=(const ChunkedOutputStream&) = delete;

    // Writes nothing for an empty write (an empty chunk would end the body).
    void Write(const char* data, size_t length) override;
    void Close() override;
    void Flush() override;
    virtual void PutByte(char byte);

    bool IsClosed() const { return m_closed; }

    // The last chunk with its empty trailer.
    static const char* const LastChunk;
    // Writes the size line of a chunk of `length` data bytes (hexadecimal, CR LF)
    // so that it ends at `end`; returns where it begins (at most 2 * sizeof(size_t)
    // + 2 bytes before `end`).
    static char* PutSizeLine(char* end, size_t length);
    // Reports a chunk of more than LargeChunkWarning bytes to the debugger output.
    static void WarnIfLarge(size_t chunkBytes);
    // Appends the size line of a chunk of `length` data bytes to `out`.
    static void AppendSizeLine(std::string& out, size_t length);
    // Appends the framed chunk to `out`.
    static void AppendChunk(std::string& out, const char* data, size_t length);
    // What follows the data of a chunk.
    static const char* const ChunkEnd;

protected:
    OutputStream& Target() { return *m_target; }
    void CheckOpen() const;
    // Writes `pending` followed by the last chunk, flushes and closes the target
    // (failures of the connection are dropped); the stream is closed afterwards.
    void Finish(std::string& pending);

private:
    OutputStream* m_target;
    bool m_closed = false;
    std::string m_chunk;
};
