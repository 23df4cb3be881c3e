#pragma once
// The library's exception family. Every throwable records the exception that was
// being handled when it was built (its cause) and a backtrace of up to 64 frames,
// and renders itself as a report with symbol names, files and lines.
#include <exception>
#include <string>

#include "Diagnostics/Backtrace.h"
#include "Library/DLLExport.h"

class DLLExport KXThrowable : public std::exception {
public:
    explicit KXThrowable(const char* message);
    KXThrowable(const KXThrowable& other);
    ~KXThrowable() override;

    const char* what() const noexcept override;
    // The message as wide text.
    virtual std::wstring FormatMsg() const;

    // The report: "Exception: " line, optionally the frames, then the causes.
    std::wstring ToWstring(int indent, bool withBacktrace) const;
    std::string ToString(int indent, bool withBacktrace) const;
    // Writes the report with backtrace to the standard output.
    void Print() const;
    // Logs the text and the report (without frames) at the caller's position.
    void Log(const std::string& text, bool isError) const;
    void Log(const std::wstring& text, bool isError) const;
    // Inside a handler: rethrows the exception being handled; elsewhere nothing.
    void Rethrow() const;

    const std::exception_ptr& Nested() const { return m_nested; }
    const DebugUtils::Backtrace& GetBacktrace() const { return m_backtrace; }

protected:
    explicit KXThrowable(const std::string& message);

private:
    void LogAt(const DebugUtils::Backtrace& caller, const std::wstring& text, bool isError) const;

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
};

// An error with a numeric code and its description.
class DLLExport KXException : public KXThrowable {
public:
    explicit KXException(const std::string& message);
    explicit KXException(const std::wstring& message);
    KXException(int code, const char* message);
    KXException(const KXException& other);
    ~KXException() override;

    // The message, " (", the code, ")" and, when the code has a description, " - " and it.
    std::wstring FormatMsg() const override;
    // The description of the code: the host's text for its API codes, else the
    // system's text, else "Unknown"; empty for 0.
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
};
