#pragma once
// What every flat export shares: no exception crosses it, text crosses as
// UTF-16, JSON crosses as text the host may replace, and a host function may
// fail inside the library (ThrowException) without unwinding through the host.
//
// Guard runs an export's body: a KXThrowable goes to the host's exception
// handler with its report, any other exception with its text; either is logged
// once under the export's name and the export answers its failure value.
//
// CallHost runs one host function: a ThrowException made during it is thrown as
// a KXException in the library's frames once the host function has returned.
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include <json/value.h>

#include "Flat/KorvexFlat.h"

class KXThrowable;

namespace Flat {

// Failure values of the exports.
constexpr int FailedInt = -1;
// The command exports answer the failed opening of a tool.
constexpr int FailedCommand = 12;
// The code of a KXException for an argument a host should not have passed.
constexpr int BadArgumentCode = -22;

// Reports the exception being handled to the handler and the log.
void ReportCurrentException(const char* exportName) noexcept;

template <typename Result, typename Body>
Result Guard(const char* exportName, Result failure, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        ReportCurrentException(exportName);
        return failure;
    }
}

template <typename Body>
void GuardVoid(const char* exportName, Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        ReportCurrentException(exportName);
    }
}

// Logs that the export got a null handle; callers then answer their failure value.
void LogNullHandle(const char* exportName) noexcept;

// The library object behind a host handle, and back. Handles are the objects'
// addresses under an opaque type.
template <typename Object, typename Handle>
Object* ObjectOf(Handle* handle)
{
    return reinterpret_cast<Object*>(handle);
}

template <typename Handle, typename Object>
Handle* HandleOf(Object* object)
{
    return reinterpret_cast<Handle*>(object);
}

// Runs the body on the object behind the handle under the export's guard; a
// null handle answers the failure value with a log line.
template <typename Object, typename Handle, typename Result, typename Body>
Result OnHandle(const char* exportName, Handle* handle, Result failure, Body&& body) noexcept
{
    return Guard(exportName, failure, [&]() -> Result {
        if (handle == nullptr) {
            LogNullHandle(exportName);
            return failure;
        }
        return body(*ObjectOf<Object>(handle));
    });
}

template <typename Object, typename Handle, typename Body>
void OnHandleVoid(const char* exportName, Handle* handle, Body&& body) noexcept
{
    OnHandle<Object>(exportName, handle, 0, [&](Object& object) {
        body(object);
        return 0;
    });
}

// A read at an index outside 0 .. count - 1: logs it; callers then answer their
// failure value.
bool IndexOutside(const char* exportName, int index, size_t count) noexcept;

// The item at the index, borrowed by the host; null (and a log line) outside the list.
template <typename Handle, typename Item>
Handle* ItemAt(const char* exportName, std::vector<Item>& items, int index) noexcept
{
    if (IndexOutside(exportName, index, items.size()))
        return nullptr;
    return HandleOf<Handle>(&items[static_cast<size_t>(index)]);
}

// Deletes an object made for the host (null is ignored) under the export's guard.
template <typename Object, typename Handle>
void DeleteHandle(const char* exportName, Handle* handle) noexcept
{
    GuardVoid(exportName, [handle]() { delete ObjectOf<Object>(handle); });
}

void SetExceptionHandler(KXExceptionHandler handler);
// Calls the registered handler once (nothing without one).
void CallExceptionHandler(const std::string& message, int code, const std::wstring& report) noexcept;

// Records a host's ThrowException for the calling thread: inside a host call it
// is thrown when the call returns, outside one it is logged and dropped.
void RecordHostException(const std::wstring& message, int code);

// The host-call depth of the calling thread, for one host function call.
class HostCallScope {
public:
    HostCallScope();
    ~HostCallScope();
    HostCallScope(const HostCallScope&) = delete;
    HostCallScope& operator=(const HostCallScope&) = delete;
    // Throws the KXException the host recorded during this call, if any.
    void Finish();
};

template <typename Function, typename... Arguments>
auto CallHost(Function function, Arguments... arguments)
{
    HostCallScope scope;
    if constexpr (std::is_void_v<decltype(function(arguments...))>) {
        function(arguments...);
        scope.Finish();
    } else {
        auto result = function(arguments...);
        scope.Finish();
        return result;
    }
}

// Text across the border. Null counts as empty.
std::wstring WideOf(const char16_t* text);
std::string Utf8Of(const char16_t* text);
std::u16string Utf16Of(const std::wstring& text);
std::u16string Utf16OfUtf8(const std::string& text);
// A new KXString of the text, for the host to free.
KXString NewKXString(const std::u16string& text);
KXString NewKXString(const std::wstring& text);
// The same, null for the empty text.
KXString NewKXStringOrNull(const std::wstring& text);
KXString NewKXStringOfUtf8(const std::string& text);

// The JSON text the library hands out: "{}\n" for null, else the compact form.
std::u16string JsonText(const Json::Value& value);
// Parses the host's JSON text into value; on failure value is emptied and the
// answer is false.
bool ParseJsonText(const char16_t* text, Json::Value& value);

// A KXString variable whose address a host entry receives: filled with the
// value's text (or empty), parsed back and freed afterwards.
class JsonHandOff {
public:
    explicit JsonHandOff(const Json::Value& value);
    // Starts with an empty text.
    JsonHandOff();
    ~JsonHandOff();
    JsonHandOff(const JsonHandOff&) = delete;
    JsonHandOff& operator=(const JsonHandOff&) = delete;

    KXString* Address() { return &m_text; }
    // Parses what the variable holds now into value and frees it.
    bool TakeInto(Json::Value& value);

private:
    KXString m_text;
};

} // namespace Flat
