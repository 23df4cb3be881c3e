/*
 * Runs one base add-on command through ACAPI_Command_Call. The constructor allocates the result
 * buffer and opens the parameter list, entries are added, then Execute or Send makes the call. The
 * shared m_status ties the steps together: adding, SetDataFrom, Execute and Send act only while it
 * is NoError, so a caller may check once at the end. After Execute a positive status is a byte
 * count, which blocks further steps until GetResultText clears it.
 */
#include "BaseClient/ModuleCommandCall.h"

#include <algorithm>
#include <cstring>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Api/KorvexModuleIds.h"
#include "BaseClient/PackedParameter.h"
#include "CommandParameters.h"
#include "GS/Blocks.h"
#include "UserData/KorvexUserData.h"

namespace {

constexpr std::size_t kNoBufferGrowthStart = 1024;

// The next capacity: the old one doubled at least once, until it holds `size`.
std::size_t Grown(std::size_t capacity, std::size_t size)
{
    // With no buffer the result is at least 2048, because 1024 is doubled before the size is
    // looked at. A capacity of 65536 and a size of 70000 give 131072.
    std::size_t grown = capacity == 0 ? kNoBufferGrowthStart : capacity;
    do
        grown *= 2;
    while (grown < size);
    return grown;
}

} // namespace

ModuleCommandCall::ModuleCommandCall()
{
    m_buffer = GS::NewClearPtr(InitialBufferSize);
    if (m_buffer == nullptr) {
        m_status = APIERR_MEMFULL;
        return;
    }
    // Without a buffer the list stays null; the status set above keeps every later step from using
    // it.
    m_parameters = std::make_unique<AddonCommands::ParameterList>();
    m_status = m_parameters->Status();
}

ModuleCommandCall::~ModuleCommandCall()
{
    GS::DisposePtr(m_buffer);
}

std::size_t ModuleCommandCall::Capacity() const
{
    return m_buffer == nullptr ? 0 : GS::GetPtrSize(m_buffer);
}

bool ModuleCommandCall::AddCStringParameter(const char* key, const char* text)
{
    if (m_status != NoError)
        return false;
    m_status = m_parameters->AddText(key, text);
    return m_status == NoError;
}

bool ModuleCommandCall::AddIntParameter(const char* key, Int32 value)
{
    if (m_status != NoError)
        return false;
    m_status = m_parameters->AddInteger(key, value);
    return m_status == NoError;
}

bool ModuleCommandCall::AddPackedParameter(const char* key, const void* bytes, std::size_t count)
{
    if (m_status != NoError)
        return false;
    m_status = ::AddPackedParameter(*m_parameters, key, bytes, count);
    return m_status == NoError;
}

GSErrCode ModuleCommandCall::Call(GSType command, GSPtr result)
{
    return ACAPI_Command_Call(&KorvexIds::Base, command, CommandVersion, m_parameters->Handle(), result, true);
}

void ModuleCommandCall::Terminate()
{
    if (const std::size_t capacity = Capacity(); capacity > 0)
        m_buffer[capacity - 1] = '\0';
}

GSErrCode ModuleCommandCall::Execute(GSType command)
{
    if (m_status != NoError)
        return m_status;
    do {
        m_buffer[0] = '\0';
        m_status = Call(command, m_buffer);
        Terminate();
        if (m_status != KorvexBase::kBufferTooSmall)
            break;
        const std::size_t capacity = Capacity() * 2;
        if (capacity > MaxBufferSize) {
            m_status = APIERR_MEMFULL;
            break;
        }
        // Passing kBufferTooSmall as the success status keeps the loop running for another call
        // with the larger buffer; a failed allocation sets APIERR_MEMFULL and ends it.
        Reserve(KorvexBase::kBufferTooSmall, capacity);
    } while (m_status == KorvexBase::kBufferTooSmall);
    // A status of 3 can also be the length of a three-byte answer. The first byte was cleared
    // before the call, so only an untouched buffer marks the newer version.
    m_newerVersion = m_status == NewerVersionAnswer && m_buffer != nullptr && m_buffer[0] == '\0';
    return m_status;
}

GSErrCode ModuleCommandCall::Send(GSType command)
{
    if (m_status == NoError)
        m_status = Call(command, nullptr);
    return m_status;
}

GSErrCode ModuleCommandCall::Reserve(GSErrCode statusOnSuccess, std::size_t size)
{
    if (m_status == APIERR_MEMFULL)
        return m_status;
    if (size >= 1 && Capacity() >= size)
        return NoError;
    const std::size_t capacity = Grown(Capacity(), size);
    GS::DisposePtr(m_buffer);
    m_buffer = capacity > MaxBufferSize ? nullptr : GS::NewClearPtr(capacity);
    m_status = m_buffer == nullptr ? APIERR_MEMFULL : statusOnSuccess;
    return m_status;
}

int ModuleCommandCall::SetDataFrom(const KorvexUserData& document)
{
    if (m_status != NoError)
        return m_status;
    std::string text;
    document.Serialize(text);
    if (Capacity() < text.size() + 1)
        Reserve(NoError, text.size() + 1);
    if (m_status != NoError)
        return m_status;
    std::memcpy(m_buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

void ModuleCommandCall::GetResultText(std::string& text)
{
    const std::size_t capacity = Capacity();
    if (capacity == 0) {
        text.clear();
        return;
    }
    const std::size_t length = m_status > 0 ? std::min<std::size_t>(std::size_t(m_status), capacity - 1)
                                             : ::strnlen(m_buffer, capacity - 1);
    text.assign(m_buffer, length);
    // With the length cleared, a second call falls back to the NUL-terminated text.
    if (m_status > 0)
        m_status = NoError;
}
