#pragma once
// Exceptions never leave the add-on: every entry point, command handler and
// notification handler runs its body through Guarded, which catches everything,
// logs it under the handler's name (the library's log and the host's debug
// output) and answers a code instead. A command handler answers the host code
// the exception carries, else APIERR_GENERAL; other handlers APIERR_GENERAL.
#include <exception>

#include "GS/GSTypes.h"

namespace KorvexBase {

enum class Failure { HostCodeOrGeneral, General };

// Logs the exception under the function's name and answers the code for it.
GSErrCode AnswerException(const char* function, Failure failure, std::exception_ptr exception) noexcept;

template <typename Body>
GSErrCode Guarded(const char* function, Failure failure, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return AnswerException(function, failure, std::current_exception());
    }
}

} // namespace KorvexBase
