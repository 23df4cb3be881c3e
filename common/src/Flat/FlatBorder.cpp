/*
 * Carries errors and text between the library and a plain-function host. A caught exception goes
 * to the registered handler and then to the log. A host's own ThrowException is parked in a
 * thread-local slot instead: HostCallScope raises the depth, RecordHostException fills the slot,
 * Finish empties it and throws, and the destructor drops what is left at depth zero. Text passes
 * through std::wstring between UTF-8 and UTF-16, and leaves as a malloc'ed KXString block that
 * KXString_Free releases.
 */
#include "Flat/FlatBorder.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <json/writer.h>

#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Formats/JsonUtils.h"
#include "Text/TextConversions.h"

namespace Flat {
namespace {

std::atomic<KXExceptionHandler> g_handler{nullptr};

// What a host's ThrowException left for the calling thread.
struct HostFailure {
    int code;
    std::string message;
};
// Plain thread-locals: one with a destructor would keep the library tied to
// every thread that called it. The failure lives only within a host call.
thread_local int t_hostCallDepth = 0;
// Owning raw pointer: TakeHostFailure hands it back to a unique_ptr, so read it through that
// function or the record leaks.
thread_local HostFailure* t_hostFailure = nullptr;

// Takes the calling thread's failure away from it; null when there is none.
std::unique_ptr<HostFailure> TakeHostFailure()
{
    std::unique_ptr<HostFailure> failure(t_hostFailure);
    t_hostFailure = nullptr;
    return failure;
}

// The KXString block: the length of the text in bytes, the UTF-16 units and a
// terminating zero unit; the host's pointer points at the units.
constexpr size_t PrefixSize = sizeof(int32_t);

} // namespace

void SetExceptionHandler(KXExceptionHandler handler)
{
    g_handler.store(handler);
}

void CallExceptionHandler(const std::string& message, int code, const std::wstring& report) noexcept
{
    const KXExceptionHandler handler = g_handler.load();
    if (handler == nullptr)
        return;
    try {
        const std::u16string text = Utf16Of(report);
        handler(message.c_str(), code, text.c_str());
    } catch (...) {
        // A handler that cannot be given its report is skipped; the log has it.
    }
}

void ReportCurrentException(const char* exportName) noexcept
{
    try {
        // Rethrows the exception in flight to sort it by type, so this must run inside a catch
        // block; with no active exception a bare throw ends the process.
        throw;
    } catch (const KXThrowable& error) {
        try {
            // The handler comes before the log, and both sit in an inner try: a failure while
            // building the report must not leave this noexcept function.
            CallExceptionHandler(error.what(), 0, error.ToWstring(0, true));
            KX_LOG_AS(true, exportName, "Reported to the host: {0}", error.what());
        } catch (...) {
        }
    } catch (const std::exception& error) {
        try {
            CallExceptionHandler(error.what(), 0, CTextConversions::StringUTF8ToWstring(error.what()));
            KX_LOG_AS(true, exportName, "Reported to the host: {0}", error.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            CallExceptionHandler("Unknown exception", 0, L"Unknown exception");
            KX_LOG_AS(true, exportName, "Reported to the host: an unknown exception");
        } catch (...) {
        }
    }
}

void LogNullHandle(const char* exportName) noexcept
{
    try {
        KX_LOG_AS(true, exportName, "Called with a null handle");
    } catch (...) {
    }
}

bool IndexOutside(const char* exportName, int index, size_t count) noexcept
{
    // With 3 items, index 2 passes while 3 and -1 are outside; with 0 items every index is. The
    // sign is tested first so that the cast sees no negative value.
    if (index >= 0 && static_cast<size_t>(index) < count)
        return false;
    try {
        KX_LOG_AS(true, exportName, "Index {0} outside the {1} items", index, count);
    } catch (...) {
    }
    return true;
}

void RecordHostException(const std::wstring& message, int code)
{
    const std::string text = CTextConversions::WstringToStringUTF8(message);
    if (t_hostCallDepth == 0) {
        KX_LOG(true, "Dropped outside a host function: {0} ({1})", text, code);
        return;
    }
    // Frees an earlier record of the same host call, so the last ThrowException wins. The slot is
    // null while the new record is allocated, which keeps it valid if that throws.
    TakeHostFailure();
    t_hostFailure = new HostFailure{code, text};
}

HostCallScope::HostCallScope()
{
    // A counter rather than a flag, because a host function may call an export that calls the host
    // again; the depth is then 2.
    ++t_hostCallDepth;
}

HostCallScope::~HostCallScope()
{
    // Catches a failure that Finish never took, for instance when the host function itself threw,
    // so it cannot surface in a later, unrelated call.
    if (--t_hostCallDepth == 0)
        TakeHostFailure();
}

void HostCallScope::Finish()
{
    // Emptying the slot before the throw keeps the same failure from being raised twice.
    const std::unique_ptr<HostFailure> failure = TakeHostFailure();
    if (failure)
        throw KXException(failure->code, failure->message.c_str());
}

std::wstring WideOf(const char16_t* text)
{
    return text == nullptr ? std::wstring() : CTextConversions::FromUtf16(text);
}

std::string Utf8Of(const char16_t* text)
{
    return CTextConversions::WstringToStringUTF8(WideOf(text));
}

std::u16string Utf16Of(const std::wstring& text)
{
    return CTextConversions::ToUtf16(text);
}

std::u16string Utf16OfUtf8(const std::string& text)
{
    return Utf16Of(CTextConversions::StringUTF8ToWstring(text));
}

KXString NewKXString(const std::u16string& text)
{
    // The length comes from the string object, so zero units inside the text survive.
    return KXString_Alloc(text.data(), static_cast<int>(text.size()));
}

KXString NewKXString(const std::wstring& text)
{
    return NewKXString(Utf16Of(text));
}

KXString NewKXStringOrNull(const std::wstring& text)
{
    return text.empty() ? nullptr : NewKXString(text);
}

KXString NewKXStringOfUtf8(const std::string& text)
{
    return NewKXString(Utf16OfUtf8(text));
}

std::u16string JsonText(const Json::Value& value)
{
    // FastWriter would write "null" here; the host gets an empty object instead, with the same
    // trailing newline.
    if (value.isNull())
        return u"{}\n";
    Json::FastWriter writer;
    return Utf16OfUtf8(writer.write(value));
}

bool ParseJsonText(const char16_t* text, Json::Value& value)
{
    std::string errors;
    if (JsonUtils::Parse(Utf8Of(text), value, errors))
        return true;
    // A failed parse may leave part of a document behind, so the value is reset.
    value = Json::Value();
    return false;
}

JsonHandOff::JsonHandOff(const Json::Value& value) : m_text(NewKXString(JsonText(value)))
{
}

JsonHandOff::JsonHandOff() : m_text(KXString_Alloc(u"", 0))
{
}

JsonHandOff::~JsonHandOff()
{
    KXString_Free(m_text);
}

bool JsonHandOff::TakeInto(Json::Value& value)
{
    // If parsing throws, m_text is still set and the destructor frees it.
    const bool parsed = ParseJsonText(m_text, value);
    KXString_Free(m_text);
    // Makes the destructor's free a no-op; without it the block would be freed twice.
    m_text = nullptr;
    return parsed;
}

} // namespace Flat

KXString KXString_Alloc(const char16_t* text, int length)
{
    if (length < 0)
        return nullptr;
    // For length 3: 6 bytes of text in a block of 4 + 6 + 2 = 12 bytes. The prefix holds 6, and
    // the returned pointer is 4 bytes into the block.
    const size_t bytes = static_cast<size_t>(length) * sizeof(char16_t);
    auto* block = static_cast<unsigned char*>(std::malloc(Flat::PrefixSize + bytes + sizeof(char16_t)));
    if (block == nullptr)
        return nullptr;
    const int32_t prefix = static_cast<int32_t>(bytes);
    std::memcpy(block, &prefix, Flat::PrefixSize);
    auto* units = reinterpret_cast<char16_t*>(block + Flat::PrefixSize);
    // Null text asks for a zeroed buffer of the given length, which the caller can fill.
    if (text != nullptr)
        std::memcpy(units, text, bytes);
    else
        std::memset(units, 0, bytes);
    units[length] = u'\0';
    return units;
}

void KXString_Free(KXString text)
{
    // Steps back over the prefix to the address malloc gave, so the pointer must be one that
    // KXString_Alloc returned.
    if (text != nullptr)
        std::free(reinterpret_cast<unsigned char*>(text) - Flat::PrefixSize);
}

int KXString_Length(const char16_t* text)
{
    if (text == nullptr)
        return 0;
    int32_t bytes = 0;
    // Reads the stored byte count instead of scanning for the zero unit: a prefix of 6 gives 3
    // units. The text must therefore have a prefix before it.
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - Flat::PrefixSize, Flat::PrefixSize);
    return bytes / static_cast<int>(sizeof(char16_t));
}
