#pragma once
// The failure of work that gave up because the stop request of its thread
// (MTUtils::StopRequest) ended its wait on the outside world or its work: an
// unpacking, a plug-in runner's start. Only a failure that the stop caused is
// the stop's own, and no error for the user: one normal log line and no alert.
// Any other failure keeps its error entry, also when it comes while the
// thread's stop is raised (a full disk, a host's error): what counts is the
// failure, never the thread's state.
#include <cerrno>
#include <exception>

#include "Diagnostics/exceptions.h"
#include "MTUtils/StopMark.h"

namespace MTUtils {

class DLLExport StopException : public KXException, public StopMark {
public:
    // The code is ECANCELED; the message says what gave up.
    explicit StopException(const char* message) : KXException(ECANCELED, message) {}

    bool EndedByStop() const override { return true; }

    // Whether the stop caused the failure: the failure, or a failure that it
    // carries as its cause (KXThrowable::Nested), says that the stop ended its
    // wait (StopMark).
    static bool Caused(const std::exception& failure)
    {
        const auto* mark = dynamic_cast<const StopMark*>(&failure);
        if (mark != nullptr && mark->EndedByStop())
            return true;
        const auto* throwable = dynamic_cast<const KXThrowable*>(&failure);
        return throwable != nullptr && Caused(throwable->Nested());
    }

    // The same for a caught failure; false for none.
    static bool Caused(const std::exception_ptr& failure)
    {
        if (!failure)
            return false;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& exception) {
            return Caused(exception);
        } catch (...) {
            return false;
        }
    }
};

} // namespace MTUtils
