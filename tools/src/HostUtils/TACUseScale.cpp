/*
 * Reads the current drawing scale, sets the requested one and leaves it to the destructor to put
 * the old one back through the same host call. One flag, settled at the end of the constructor,
 * decides whether the destructor does anything.
 */
#include "HostUtils/TACUseScale.h"

#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"

namespace {

constexpr GSType kGetDrawingScale = FourCharCode("GSCL");
constexpr GSType kChangeDrawingScale = FourCharCode("CDRS");

GSErrCode SetDrawingScale(double scale)
{
    bool redraw = true;
    return ACAPI_Database(kChangeDrawingScale, &scale, &redraw, nullptr);
}

} // namespace

TACUseScale::TACUseScale(double scale)
{
    const GSErrCode read = ACAPI_Database(kGetDrawingScale, &m_saved, nullptr, nullptr);
    if (read != NoError)
        KX_LOG_AS(true, "TACUseScale::TACUseScale", "Failed to get current drawing scale, err: {0}", read);
    const GSErrCode set = SetDrawingScale(scale);
    if (set != NoError)
        KX_LOG_AS(true, "TACUseScale::TACUseScale", "Failed to set drawing scale, err: {0}", set);
    // After a failed read m_saved holds no usable scale to go back to. With 100 saved and 100
    // requested the flag stays false, so the destructor makes no host call.
    m_switched = read == NoError && set == NoError && scale != m_saved;
}

TACUseScale::~TACUseScale()
{
    if (!m_switched)
        return;
    if (const GSErrCode error = SetDrawingScale(m_saved); error != NoError)
        KX_LOG_AS(true, "TACUseScale::~TACUseScale", "Failed to revert drawing scale, err: {0}", error);
}
