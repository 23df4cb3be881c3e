/*
 * Ties the offer to a file-level object, so it is made when the library loads and withdrawn when
 * it unloads, by the same function pointer.
 */
#include "Platform/LibraryReportLog.h"

#include "Config/KXLogger.h"
#include "Platform/UserInterface.h"

namespace Platform {

void LibraryReportLog(const char* function, const std::string& line)
{
    KX_LOG_AS(false, function, "{0}", line);
}

namespace {

struct ReportLogOffer {
    ReportLogOffer() { SetReportLogIfUnset(&LibraryReportLog); }
    ~ReportLogOffer() { ClearReportLog(&LibraryReportLog); }
};

const ReportLogOffer g_offer;

} // namespace

} // namespace Platform
