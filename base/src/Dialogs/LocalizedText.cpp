/*
 * Converts the localization manager's wide string to the host's string type.
 */
#include "Dialogs/LocalizedText.h"

#include "Config/LocalizationManager.h"

GS::UniString GetLocalizedUniString(LocalizedStringCode code)
{
    return GS::UniString::FromWide(LocalizationManager::GetW(code));
}
