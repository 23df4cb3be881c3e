#pragma once
// The library's exception family. Every throwable records the exception that was
// being handled when it was built (its cause) and a backtrace of up to 64 frames,
// and renders itself as a report with symbol names, files and lines.
#include <cstdint>
#include <exception>
#include <string>

#include "DLLExport.h"

namespace DebugUtils {

// Up to 64 return addresses of the calling thread, innermost first.
class DLLExport Backtrace {
public:
    static constexpr int MaxFrames = 64;

    // Skips the given number of innermost frames; a negative number captures nothing.
    explicit Backtrace(int framesToSkip = 1);

    int Count() const { return m_count; }
    uint32_t Hash() const { return m_hash; }
    void* Frame(int index) const { return m_frames[index]; }

private:
    int32_t m_count;
    uint32_t m_hash;
    void* m_frames[MaxFrames];
};

class DLLExport BacktraceDecorator {
public:
    // Resolves one frame; false (with a null address for a bad index) when it
    // cannot be resolved. `ownCode` tells a frame of the suite's own modules.
    static bool GetDecoratedFrame(const Backtrace& backtrace, int index, void*& address, std::wstring& file,
        std::wstring& function, int& line, bool& ownCode);
};

} // namespace DebugUtils

class DLLExport KXThrowable : public std::exception {
public:
    explicit KXThrowable(const char* message);
    KXThrowable(const KXThrowable& other);
    ~KXThrowable() override;

    const char* what() const noexcept override;
    virtual std::wstring FormatMsg() const;

    std::wstring ToWstring(int indent, bool withBacktrace) const;
    std::string ToString(int indent, bool withBacktrace) const;
    void Print() const;
    void Log(const std::string& text, bool isError) const;
    void Log(const std::wstring& text, bool isError) const;
    // Inside a handler: rethrows the exception being handled; elsewhere nothing.
    void Rethrow() const;

    const std::exception_ptr& Nested() const { return m_nested; }
    const DebugUtils::Backtrace& GetBacktrace() const { return m_backtrace; }

protected:
    KXThrowable(const std::string& message, int framesToSkip);

private:
    std::string m_message;
    std::exception_ptr m_nested;
    DebugUtils::Backtrace m_backtrace;
};

// A programming error.
class DLLExport KXError : public KXThrowable {
public:
    explicit KXError(const char* message);
    KXError(const KXError& other);
    ~KXError() override;
    const char* what() const noexcept override;
};

// An error with a numeric code and its description.
class DLLExport KXException : public KXThrowable {
public:
    explicit KXException(const std::string& message);
    explicit KXException(const std::wstring& message);
    KXException(int code, const char* message);
    KXException(const KXException& other);
    ~KXException() override;

    const char* what() const noexcept override;
    std::wstring FormatMsg() const override;
    virtual std::wstring GetError() const;
    int GetErrorCode() const { return m_code; }

private:
    int m_code;
};

// Stream, socket and HTTP-client failures.
class DLLExport KXIOException : public KXException {
public:
    KXIOException(int code, const char* message);
    explicit KXIOException(const char* message);
    KXIOException(const KXIOException& other);
    ~KXIOException() override;
    const char* what() const noexcept override;
};
