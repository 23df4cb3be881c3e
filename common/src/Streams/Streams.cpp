/*
 * Loops that turn the short and empty answers of InputStream::Read into whole results. ReadUpTo
 * and ReadExactly share Fill and differ in how one read is made and in how the count is judged.
 * ReadStream and Transfer have loops of their own, because the first grows its result and the
 * second passes each piece on before reading more.
 */
#include "Streams/Streams.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

constexpr int64_t CopyStep = 65536;

// Fills the buffer with what `readOnce(at, size)` delivers (InputStream::Read
// answers) until it is full, a read answers below 0, or MaxEmptyReads reads in a
// row answer 0. Returns the count placed.
template <typename ReadOnce>
size_t Fill(char* buffer, size_t size, ReadOnce readOnce)
{
    size_t filled = 0;
    int emptyReads = 0;
    while (filled < size) {
        const int64_t result = readOnce(buffer + filled, size - filled);
        // The counter rises only on a result of 0, and any bytes set it back, so a slow source
        // that keeps delivering is never cut off.
        if (result < 0 || (result == 0 && ++emptyReads >= InputStream::MaxEmptyReads))
            break;
        if (result > 0)
            emptyReads = 0;
        filled += static_cast<size_t>(result);
    }
    return filled;
}

} // namespace

std::string Streams::ReadStream(InputStream& in)
{
    std::string text;
    ReadStream(in, text);
    return text;
}

void Streams::ReadStream(InputStream& in, std::string& text)
{
    // The announced count sizes the text, which is then cut to what came. With 3 characters
    // present, 10 announced and 6 read, it ends at 9 and the method returns. If all 10 come, the
    // loop below still looks for more.
    if (const int64_t available = in.Available(); available > 0) {
        const size_t start = text.size();
        const size_t announced = static_cast<size_t>(available);
        text.resize(start + announced);
        const size_t read = ReadUpTo(in, text.data() + start, announced);
        text.resize(start + read);
        if (read < announced)
            return; // the stream ended before
    }
    // The rest in steps. A stream that announced all its bytes ends at the first
    // read, which takes no room of its own: the steps' room is made after it.
    char first[4096];
    std::vector<char> room;
    int emptyReads = 0;
    for (;;) {
        // The first read uses the small stack buffer; once bytes have arrived, later reads use the
        // 65536-byte room.
        char* buffer = room.empty() ? first : room.data();
        const int64_t result = in.Read(buffer, room.empty() ? sizeof first : room.size());
        if (result == -1 || (result == 0 && ++emptyReads >= InputStream::MaxEmptyReads))
            break;
        if (result > 0) {
            text.append(buffer, static_cast<size_t>(result));
            emptyReads = 0;
            room.resize(CopyStep);
        }
    }
}

size_t Streams::ReadUpTo(InputStream& in, void* buffer, size_t size)
{
    return Fill(static_cast<char*>(buffer), size, [&](char* at, size_t count) { return in.Read(at, count); });
}

bool Streams::ReadExactly(InputStream& in, void* buffer, size_t size, int timeoutMs)
{
    if (timeoutMs <= 0)
        return ReadUpTo(in, buffer, size) == size;
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the deadline unaffected by changes to the system time.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto readOnce = [&](char* at, size_t count) -> int64_t {
        // The remainder is worked out anew for each read: if the first of 500 ms takes 200, the
        // next gets at most 300. It is rounded down, so less than 1 ms counts as none, and the -1
        // ends Fill early.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? in.ReadTimeout(at, count, static_cast<int>(left)) : -1;
    };
    return Fill(static_cast<char*>(buffer), size, readOnce) == size;
}

int64_t Streams::Transfer(InputStream& in, OutputStream& out, int64_t count)
{
    // A negative count becomes the largest budget, so one loop serves both modes.
    int64_t budget = count < 0 ? std::numeric_limits<int64_t>::max() : count;
    int64_t transferred = 0;
    std::vector<char> buffer(static_cast<size_t>(std::min(budget, CopyStep)));
    int emptyReads = 0;
    while (budget > 0) {
        const int64_t result = in.Read(buffer.data(), static_cast<size_t>(std::min(budget, CopyStep)));
        if (result == 0 && count >= 0 && ++emptyReads < InputStream::MaxEmptyReads)
            continue; // nothing this time: short and empty reads are normal for sockets and filters
        if (result <= 0) {
            // Pieces already written to the output stay there when this throws.
            if (count >= 0)
                throw KXException(0, "transfer error");
            break;
        }
        emptyReads = 0;
        out.Write(buffer.data(), static_cast<size_t>(result));
        budget -= result;
        transferred += result;
    }
    // With a count, the loop ends normally only when the budget is 0, so the count equals what was
    // copied.
    return count >= 0 ? count : transferred;
}

void Streams::WriteUint32(OutputStream& out, uint32_t value, bool bigEndian)
{
    unsigned char bytes[4];
    if (bigEndian)
        CUtils::PutBigEndian32(bytes, value);
    else
        CUtils::PutLittleEndian32(bytes, value);
    // The four bytes go out in a single Write, so the target receives the number whole.
    out.Write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void Streams::WriteUint64(OutputStream& out, uint64_t value, bool bigEndian)
{
    unsigned char bytes[8];
    if (bigEndian)
        CUtils::PutBigEndian64(bytes, value);
    else
        CUtils::PutLittleEndian64(bytes, value);
    out.Write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}
