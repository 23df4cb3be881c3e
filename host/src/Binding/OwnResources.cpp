/*
 * Gives access to the resource blob linked into the add-on, through a C-linkage export and as a
 * module object for the add-on's own code, and carries the error-name, alert and debug-output
 * helpers.
 */
#include "Binding/OwnResources.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"

// Generated from the add-on's resource description by the build.
extern const unsigned char kAddonResourceBlob[];
extern const std::size_t kAddonResourceBlobSize;

extern "C" void KorvexAddonResources(const void** blob, std::size_t* size)
{
    *blob = kAddonResourceBlob;
    *size = kAddonResourceBlobSize;
}

namespace Host {

const GS::ResourceModule& OwnResources()
{
    // Constructed on the first call and shared by later ones, so callers may keep the reference.
    static const GS::ResourceModule resources(kAddonResourceBlob, kAddonResourceBlobSize);
    return resources;
}

std::string ErrorName(GSErrCode code)
{
// Expands to one comparison per listed code; if two names had the same value, the first listed
// would be returned.
#define KX_HOST_ERROR_NAME(name, value) \
    if (code == name) \
        return #name;
    KX_HOST_ERROR_CODES(KX_HOST_ERROR_NAME)
#undef KX_HOST_ERROR_NAME
    return "???";
}

GSErrCode ReportAlert(const GS::UniString& text)
{
    return ACAPI_WriteReport(text, true);
}

} // namespace Host

void DBPrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Measuring consumes an argument list, so it runs on a copy and the original stays usable for
    // the real formatting.
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length >= 0) {
        // One byte more for the terminating NUL: "abc" measures 3 and needs 4.
        std::vector<char> line(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(line.data(), line.size(), format, arguments);
        Host_DebugOutput(line.data());
    }
    va_end(arguments);
}
