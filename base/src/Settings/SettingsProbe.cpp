// Hooks for tests of the host stand-in: one unit of work on the project settings,
// as the add-on's own callers do it (a settings handle that ends with the call),
// and the map layout placement read and written as four doubles (x, y, angle,
// fourth value).
#include <algorithm>
#include <cstring>
#include <string>

#include "Api/ErrorCodes.h"
#include "Formats/KXXMLUtils.h"
#include "GS/GSTypes.h"
#include "Settings/MapLayout.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

// Sets the setting `key` to `newValue` (UTF-8) unless that is null, then copies the
// setting's value, cut to fit and NUL-terminated, into `value`. APIERR_BADPARS
// for a key the settings refuse.
extern "C" __attribute__((visibility("default"))) GSErrCode KorvexBaseSettingsProbe(
    const char* key, const char* newValue, char* value, std::size_t capacity)
{
    try {
        ProjectSettings settings;
        if (newValue != nullptr)
            settings().SetProperty(key, KXXMLUtils::Utf8ToWchar(newValue));
        const std::string text = KXXMLUtils::WcharToUtf8(settings().GetProperty(key));
        if (capacity > 0) {
            const std::size_t length = std::min(text.size(), capacity - 1);
            std::memcpy(value, text.data(), length);
            value[length] = '\0';
        }
        return NoError;
    } catch (...) {
        return APIERR_BADPARS;
    }
}

extern "C" __attribute__((visibility("default"))) GSErrCode KorvexBaseReadMapLayout(double* placement)
{
    KorvexBase::MapLayoutPlacement read;
    const GSErrCode result = KorvexBase::ReadMapLayoutPlacement(read);
    placement[0] = read.x;
    placement[1] = read.y;
    placement[2] = read.angle;
    placement[3] = read.fourth;
    return result;
}

extern "C" __attribute__((visibility("default"))) GSErrCode KorvexBaseWriteMapLayout(const double* placement)
{
    return KorvexBase::WriteMapLayoutPlacement({placement[0], placement[1], placement[2], placement[3]});
}
