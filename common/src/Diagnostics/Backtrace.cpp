#include "Diagnostics/Backtrace.h"

#include <unwind.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "Library/utils.h"
#include "Platform/OwnCode.h"
#include "Platform/SymbolLookup.h"

namespace DebugUtils {
namespace {

// Frames are walked with the unwinder directly rather than through backtrace(),
// which sanitizers intercept (an extra frame) and which loads the unwinder on its
// first call; so frame 0 is always the function that starts the walk.
struct Walk {
    void** frames;
    int skip;
    int capacity;
    int seen = 0;
    int count = 0;
};

_Unwind_Reason_Code TakeFrame(_Unwind_Context* context, void* data)
{
    auto* walk = static_cast<Walk*>(data);
    if (walk->count >= walk->capacity)
        return _URC_END_OF_STACK;
    uintptr_t address = _Unwind_GetIP(context);
    if (walk->seen++ >= walk->skip && address != 0)
        walk->frames[walk->count++] = reinterpret_cast<void*>(address);
    return _URC_NO_REASON;
}

_Unwind_Reason_Code StopAtOnce(_Unwind_Context*, void*)
{
    return _URC_END_OF_STACK;
}

// The process-wide symbol session of the decorator, opened on first use and closed
// at process exit.
class Decorator {
public:
    static Decorator& Instance()
    {
        static Decorator decorator;
        return decorator;
    }

    std::mutex& Mutex() { return m_mutex; }
    bool IsOpen() const { return m_session.OpenError() == 0; }
    bool Lookup(const void* address, Platform::SymbolInfo& info) { return m_session.LookupReturnAddress(address, info); }

private:
    Decorator()
    {
        if (IsOpen())
            return;
        const char* format = "Failed to initialize symbol handler (%d)";
        char text[128];
        std::snprintf(text, sizeof(text), format, m_session.OpenError());
        std::printf("%s", text);
        std::fflush(stdout);
        CUtils::ShowMessageBox(nullptr, CUtils::StringUTF8ToWstring(format), CUtils::StringUTF8ToWstring(text), 1);
    }

    std::mutex m_mutex;
    Platform::SymbolSession m_session;
};

std::wstring FileNameOnly(const std::string& path)
{
    size_t separator = path.find_last_of("/\\");
    return CUtils::StringUTF8ToWstring(separator == std::string::npos ? path : path.substr(separator + 1));
}

} // namespace

Backtrace::Backtrace(int framesToSkip) : m_count(0), m_hash(0xFFFFFFFFu), m_frames{}
{
    if (framesToSkip < 0)
        return;
    Walk walk{m_frames, framesToSkip, MaxFrames};
    _Unwind_Backtrace(TakeFrame, &walk);
    m_count = walk.count;
    if (m_count == 0)
        return;
    // The hash adds up the addresses, as the stack-capture function of the
    // original platform does.
    uint32_t hash = 0;
    for (int i = 0; i < m_count; ++i)
        hash += static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_frames[i]));
    m_hash = hash;
}

void* Backtrace::Frame(int index) const
{
    return index >= 0 && index < m_count ? m_frames[index] : nullptr;
}

void Backtrace::WarmUp()
{
    _Unwind_Backtrace(StopAtOnce, nullptr);
}

bool BacktraceDecorator::GetDecoratedFrame(const Backtrace& backtrace, int index, void*& address, std::wstring& file,
    std::wstring& function, int& line, bool& ownCode)
{
    address = backtrace.Frame(index);
    file.clear();
    function.clear();
    line = -1;
    ownCode = false;
    if (address == nullptr)
        return false;

    Decorator& decorator = Decorator::Instance();
    std::lock_guard<std::mutex> lock(decorator.Mutex());
    Platform::SymbolInfo info;
    if (!decorator.IsOpen() || !decorator.Lookup(address, info))
        return false;
    function = CUtils::StringUTF8ToWstring(info.function);
    if (!info.sourceFile.empty()) {
        file = FileNameOnly(info.sourceFile);
        line = info.line;
    }
    Platform::RefreshOwnCodeRanges();
    ownCode = Platform::IsOwnCodeAddress(address);
    return true;
}

} // namespace DebugUtils
