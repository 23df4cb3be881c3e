#pragma once
// Add-on command parameter lists as the host's own add-ons use them: making and
// filling a list, reading its entries by name with their expected kind, the
// packing of bytes into text entries (7 bits per character, bit 7 set) and the
// result-buffer contract of text answers (the text and a NUL when the caller's
// buffer holds them, else kBufferTooSmall).
#include <optional>
#include <string>

#include "Api/CommandTypes.h"
#include "Api/ProjectTypes.h"
#include "GS/GSTypes.h"

namespace AddonCommands {

// The answer that asks the caller for a larger result buffer.
constexpr GSErrCode kBufferTooSmall = 0x2AA6CD7B;

// Owns a new parameter list ('PLCI'); frees it ('PLCF') when it goes.
class ParameterList {
public:
    ParameterList();
    ~ParameterList();
    ParameterList(const ParameterList&) = delete;
    ParameterList& operator=(const ParameterList&) = delete;

    GSErrCode Status() const { return m_status; }
    GSHandle Handle() const { return m_handle; }
    // Hands the list over to whoever frees it now (the host, after an event-loop call).
    GSHandle Release()
    {
        GSHandle handle = m_handle;
        m_handle = nullptr;
        return handle;
    }
    // Each answers the first failure so far (later steps do nothing after one).
    GSErrCode AddText(const char* name, const std::string& text);
    GSErrCode AddInteger(const char* name, Int32 value);
    GSErrCode AddPacked(const char* name, const void* bytes, std::size_t count);

private:
    GSErrCode Add(const Host::CommandParameter& parameter);
    GSHandle m_handle = nullptr;
    GSErrCode m_status = NoError;
};

// The entry of that name: APIERR_BADNAME (the host's answer) when missing.
GSErrCode LookUp(GSHandle list, const char* name, Host::CommandParameter& entry);
GSErrCode LookUpAt(GSHandle list, Int32 index, Host::CommandParameter& entry);
GSErrCode CountEntries(GSHandle list, Int32& count);

// Readers: a missing entry gives the default when there is one (answer 0), else
// the host's error; an entry of another kind gives APIERR_BADPARS.
GSErrCode ReadInteger(GSHandle list, const char* name, Int32& value, std::optional<Int32> fallback = std::nullopt);
GSErrCode ReadText(GSHandle list, const char* name, std::string& value, std::optional<std::string> fallback = std::nullopt);

std::string PackBytes(const void* bytes, std::size_t count);
// Rebuilds up to `count` bytes from a packed text; 0 when the text was used up,
// 1 when characters remain.
int UnpackBytes(const char* text, void* bytes, std::size_t count);

// Copies the text and a NUL into the caller's result buffer: its length, or
// kBufferTooSmall when the buffer is absent or too small (nothing written).
GSErrCode ReturnText(GSPtr result, const std::string& text);

} // namespace AddonCommands
