/*
 * Moves text into and out of host memory handles, with a null handle standing for an empty text in
 * both directions.
 */
#include "Services/StoredData.h"

#include <string_view>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "Wire/ResultBuffer.h"
#include "Wire/ResultCodes.h"

namespace KorvexBase {

OwnedHandle::~OwnedHandle()
{
    GS::DisposeHandle(m_handle);
}

GSErrCode NewDataHandle(const std::string& text, GSHandle& handle)
{
    handle = text.empty() ? nullptr : GS::NewHandleFrom(text.data(), text.size());
    return text.empty() || handle != nullptr ? NoError : APIERR_MEMFULL;
}

GSErrCode AnswerStored(Int32 dataVersion, GSHandle& dataHandle, GSPtr result)
{
    // Ownership is taken before the version check so that the early return releases the handle
    // too; nulling the caller's reference leaves one owner.
    const OwnedHandle owned(dataHandle);
    dataHandle = nullptr;
    if (dataVersion > kDataVersion)
        return kNewerDataVersion;
    if (owned.Get() == nullptr)
        return AnswerText(result, std::string_view());
    return AnswerText(result, std::string_view(*owned.Get(), GS::GetHandleSize(owned.Get())));
}

} // namespace KorvexBase
