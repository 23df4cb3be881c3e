/*
 * Defines the defaulted destructor outside the class, in one translation unit.
 */
#include "Ifc/IFCUserDataPropertySetAC.h"

namespace KorvexBase {

IFCUserDataPropertySetAC::~IFCUserDataPropertySetAC() = default;

} // namespace KorvexBase
