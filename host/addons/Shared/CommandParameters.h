#pragma once
// Add-on command parameter lists as the host's own add-ons use them: making and
// filling a list and reading its entries by name with their expected kind. The
// packing of bytes into text entries and the result-buffer contract of text
// answers are the base add-on's command wire (Wire/), which these add-ons share.
#include <optional>
#include <string>

#include "Api/CommandTypes.h"
#include "Api/ProjectTypes.h"
#include "GS/GSTypes.h"
#include "Wire/PackedBytes.h"
#include "Wire/ResultBuffer.h"
#include "Wire/ResultCodes.h"

namespace AddonCommands {

using KorvexBase::AnswerText;
using KorvexBase::kBufferTooSmall;
using KorvexBase::PackBytes;
using KorvexBase::UnpackBytes;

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

} // namespace AddonCommands
