/*
 * Default behaviour for byte sources, built on the one method that a subclass must supply, Read.
 */
#include "Streams/InputStream.h"

#include <algorithm>
#include <vector>

#include "Streams/InputStreamBuffer.h"
#include "Diagnostics/exceptions.h"

namespace {
constexpr int64_t SkipStep = 65536;
}

InputStream::~InputStream() = default;

int64_t InputStream::ReadToString(std::string& text, size_t size)
{
    text.resize(size);
    if (size == 0)
        return 0;
    // The string already has its full size, so Read can write straight into it. Asked for 10 bytes
    // with 4 arriving, it is cut to 4; a result of 0 or -1 leaves it empty.
    const int64_t result = Read(text.data(), size);
    if (result == -1)
        text.clear();
    else
        text.resize(static_cast<size_t>(std::max<int64_t>(result, 0)));
    return result;
}

int64_t InputStream::ReadTimeout(void* buffer, size_t size, int timeoutMs)
{
    if (timeoutMs <= 0)
        return Read(buffer, size);
    throw KXException(0, "Timeout read not implemented by current stream class");
}

void InputStream::Close()
{
}

int64_t InputStream::Skip(int64_t count)
{
    if (count < 0)
        throw KXException(0, "Invalid negative skip");
    // The scratch room is never larger than one step. Skipping 100000 bytes asks for 65536 first
    // and, if all of them come, for 34464 next.
    std::vector<char> scratch(static_cast<size_t>(std::min(count, SkipStep)));
    int64_t skipped = 0;
    while (skipped < count) {
        const int64_t result = Read(scratch.data(), static_cast<size_t>(std::min(count - skipped, SkipStep)));
        // An empty read stops the skip just as the end does, so a smaller return value doesn't
        // prove that the stream has ended.
        if (result < 1)
            break;
        skipped += result;
    }
    return skipped;
}

int64_t InputStream::Available()
{
    return 0;
}

void InputStream::Reset()
{
    throw KXException(0, "Reset is not implemented by the subclass of InputStream");
}

InputStreamBuffer* InputStream::ToStreambuf()
{
    return new InputStreamBuffer(this);
}

InputStreamBuffer* InputStream::ToStreambufRef()
{
    return new InputStreamBuffer(*this);
}
