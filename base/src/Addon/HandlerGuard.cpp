#include "Addon/HandlerGuard.h"

#include <string>

#include "Api/ErrorCodes.h"
#include "Binding/OwnResources.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"

namespace KorvexBase {

namespace {

// Host error codes carry 0x8106 in their upper 16 bits.
bool IsHostCode(int code)
{
    return (static_cast<UInt32>(code) >> 16) == 0x8106u;
}

} // namespace

GSErrCode AnswerException(const char* function, Failure failure, std::exception_ptr exception) noexcept
{
    GSErrCode answer = APIERR_GENERAL;
    std::string text = "unknown exception";
    try {
        std::rethrow_exception(exception);
    } catch (const KXException& error) {
        text = error.what();
        if (failure == Failure::HostCodeOrGeneral && IsHostCode(error.GetErrorCode()))
            answer = error.GetErrorCode();
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
    }
    try {
        DBPrintf("%s: exception: %s", function, text.c_str());
        KX_LOG_AS(true, function, "Exception: {0}", text);
    } catch (...) {
        // Logging itself failed (memory): the answer still goes back to the host.
    }
    return answer;
}

} // namespace KorvexBase
