/*
 * Checks that the process-wide report log is already set once the library is loaded, and that
 * SetReportLogIfUnset installs another only after it is cleared.
 */
#include <gtest/gtest.h>

#include "Platform/LibraryReportLog.h"
#include "Platform/UserInterface.h"

namespace {

void OtherLog(const char*, const std::string&) {}

} // namespace

TEST(LibraryReportLog, TheLibraryOffersItsLogWhenNoHostInstalledOne)
{
    EXPECT_FALSE(Platform::SetReportLogIfUnset(&OtherLog)) << "the library's own log was installed when it loaded";
    Platform::ClearReportLog(&Platform::LibraryReportLog);
    EXPECT_TRUE(Platform::SetReportLogIfUnset(&OtherLog));
    // Restores the library's log, as later tests in this process share the setting.
    Platform::SetReportLog(&Platform::LibraryReportLog);
}
