#pragma once
// Backtraces of the calling thread and their symbolic form (function, source
// file and line) for exception reports and the crash guard.
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"

namespace DebugUtils {

// Up to 64 return addresses of the calling thread, innermost first.
class DLLExport Backtrace {
public:
    static constexpr int MaxFrames = 64;

    // Skips the given number of innermost frames (frame 0 is this constructor);
    // a negative number captures nothing. Safe to use in a signal handler once the
    // unwinder has been used outside one (WarmUp).
    explicit Backtrace(int framesToSkip = 1);

    int Count() const { return m_count; }
    // The captured addresses added up (low 32 bits); all bits set when nothing was captured.
    uint32_t Hash() const { return m_hash; }
    // The frame at the index; null outside 0 .. Count() - 1.
    void* Frame(int index) const;

    // Makes the unwinder ready (it loads its tables on first use), so that later
    // captures in a signal handler do not have to.
    static void WarmUp();

private:
    int32_t m_count;
    uint32_t m_hash;
    void* m_frames[MaxFrames];
};

// Turns captured frames into function names, source files and lines. One symbol
// session serves the whole process; lookups are serialised across threads.
class DLLExport BacktraceDecorator {
public:
    // Resolves one frame. `file` and `function` are cleared and `line` set to -1
    // first; an index outside the captured frames gives a null address. Returns
    // false when no symbol covers the address. `file` is the source file's name
    // without folders; `ownCode` tells a frame of the suite's own modules.
    static bool GetDecoratedFrame(const Backtrace& backtrace, int index, void*& address, std::wstring& file,
        std::wstring& function, int& line, bool& ownCode);
};

} // namespace DebugUtils
