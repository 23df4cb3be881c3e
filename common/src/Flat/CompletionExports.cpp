// The exports through which a host reports failures and completes the answers
// the library waits for.
#include "Diagnostics/AllocatorHook.h"
#include "Diagnostics/exceptions.h"
#include "Config/KXLogger.h"
#include "Flat/CompletableBase.h"
#include "Flat/FlatBorder.h"
#include "Flat/HTTPRequestCallback.h"
#include "Flat/KorvexFlat.h"
#include "Streams/OutputStream.h"

namespace {

// Completes the record of the id with the code and texts; unknown ids do nothing.
void CompleteRecord(int id, int code, const std::wstring& first, const std::wstring& second)
{
    // The registry lock is held throughout, so no other thread can destroy the record between the
    // lookup and the completion.
    Flat::CompletableBase::WithRecord(
        id, [&](Flat::CompletableBase& record) { record.Complete(code, first, second); });
}

// Runs the action on the HTTP record of the id; false for an unknown id or a
// record of another kind.
template <typename Action>
bool WithHttpRecord(int id, Action&& action)
{
    bool found = false;
    Flat::CompletableBase::WithRecord(id, [&](Flat::CompletableBase& record) {
        // All kinds of record draw their ids from one counter, so a valid id may belong to another
        // kind; the pointer cast then yields null instead of throwing.
        if (auto* http = dynamic_cast<Flat::HTTPRequestCallback*>(&record)) {
            found = true;
            action(*http);
        }
    });
    return found;
}

} // namespace

void KXFlat_SetAllocator(KXAllocateFunction allocate, KXFreeFunction release)
{
    try {
        SetAllocator(allocate, release);
    } catch (const std::exception& error) {
        // Logging may throw as well, and an exception leaving this handler would pass into the
        // host, so it is dropped.
        try {
            KX_LOG_AS(true, "SetAllocator", "Refused: {0}", error.what());
        } catch (...) {
        }
    }
}

void KXFlat_SetProcessTerminating()
{
    SetProcessTerminating();
}

void RegisterExceptionHandler(KXExceptionHandler handler)
{
    Flat::SetExceptionHandler(handler);
}

void ThrowException(const char16_t* message, int code)
{
    Flat::GuardVoid("ThrowException", [&]() { Flat::RecordHostException(Flat::WideOf(message), code); });
}

void ExceptionTest()
{
    // Raised inside the guard, so it takes the same way out as an exception from any other guarded
    // export.
    Flat::GuardVoid("ExceptionTest", []() { throw KXException(0, "Test KXException"); });
}

// Texts that a completion does not carry are stored as empty strings, so the waiter cannot tell a
// missing text from an empty one.
void CompleteCallback_Int(int id, int code)
{
    Flat::GuardVoid("CompleteCallback_Int", [&]() { CompleteRecord(id, code, std::wstring(), std::wstring()); });
}

void CompleteCallback_String(int id, int code, const char16_t* text)
{
    Flat::GuardVoid(
        "CompleteCallback_String", [&]() { CompleteRecord(id, code, Flat::WideOf(text), std::wstring()); });
}

void CompleteCallback_Strings(int id, int code, const char16_t* text1, const char16_t* text2)
{
    Flat::GuardVoid("CompleteCallback_Strings",
        [&]() { CompleteRecord(id, code, Flat::WideOf(text1), Flat::WideOf(text2)); });
}

void CompleteHTTPRequest(int id, int status, const char* body, int length, const char* contentType,
    const char* reason)
{
    Flat::GuardVoid("CompleteHTTPRequest", [&]() {
        // The result is ignored: an unknown id, or one of another kind of record, has no effect
        // and is not reported to the host here.
        WithHttpRecord(id, [&](Flat::HTTPRequestCallback& record) {
            record.Respond(status, body, length, contentType, reason);
        });
    });
}

KXOutputStream* CompleteHTTPRequestDelayed(int id, int status, const char* reason)
{
    return Flat::Guard("CompleteHTTPRequestDelayed", static_cast<KXOutputStream*>(nullptr), [&]() {
        // Stays null when no HTTP record has the id, so the host has to check the handle before
        // using it.
        OutputStream* stream = nullptr;
        WithHttpRecord(id, [&](Flat::HTTPRequestCallback& record) { stream = record.RespondDelayed(status, reason); });
        // The handle must be made from an OutputStream pointer, because the stream exports cast it
        // back to exactly that type. CallbackOutputStream has two bases, so a pointer of another
        // type could hold a different address.
        return reinterpret_cast<KXOutputStream*>(stream);
    });
}

void ProgressHTTPRequest(int id, int numerator, int denominator, const char16_t* message)
{
    Flat::GuardVoid("ProgressHTTPRequest", [&]() {
        WithHttpRecord(
            id, [&](Flat::HTTPRequestCallback& record) { record.Progress(numerator, denominator, Flat::WideOf(message)); });
    });
}

void OutputStream_Write(KXOutputStream* stream, const char* data, int offset, int length)
{
    Flat::GuardVoid("OutputStream_Write", [&]() {
        if (stream == nullptr)
            return Flat::LogNullHandle("OutputStream_Write");
        // Null data is accepted only with length 0. The size of the buffer is not known here, so
        // the host must make sure the range is readable: offset 4 and length 3 read bytes 4 to 6.
        if (offset < 0 || length < 0 || (data == nullptr && length > 0))
            throw KXException(Flat::BadArgumentCode, "Invalid write: negative offset or length, or no bytes");
        // An empty write never reaches the stream, so it succeeds even after the body has ended,
        // when CallbackOutputStream::Write would throw.
        if (length > 0)
            reinterpret_cast<OutputStream*>(stream)->Write(data + offset, static_cast<size_t>(length));
    });
}

void OutputStream_Flush(KXOutputStream* stream)
{
    Flat::GuardVoid("OutputStream_Flush", [&]() {
        if (stream == nullptr)
            return Flat::LogNullHandle("OutputStream_Flush");
        reinterpret_cast<OutputStream*>(stream)->Flush();
    });
}

void OutputStream_Close(KXOutputStream* stream)
{
    // Deletes the stream instead of calling its Close: for a delayed answer, the destructor is
    // what ends the body and drops the stream hold. The handle is invalid afterwards. Null needs
    // no check, as deleting a null pointer does nothing.
    Flat::GuardVoid("OutputStream_Close", [&]() { delete reinterpret_cast<OutputStream*>(stream); });
}
