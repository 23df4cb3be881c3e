/*
 * Builds the key of a property's flag and defines the class's destructor.
 */
#include "Ifc/IFCElementUserData.h"

#include "Formats/KXXMLUtils.h"

namespace KorvexBase {

IFCElementUserData::~IFCElementUserData() = default;

std::string IFCElementUserData::FlagKey(const std::wstring& setName, const std::wstring& propertyName)
{
    // The name is made valid after joining, so the separator goes through the conversion too.
    return KXXMLUtils::WcharToUtf8(KXXMLUtils::MakeValidElementName(setName + L"::" + propertyName));
}

} // namespace KorvexBase
