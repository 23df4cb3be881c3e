#pragma once
// A property set of a composite's IFC data as the base add-on walks it.
#include "UserData/IFCUserDataPropertySet.h"

namespace KorvexBase {

class IFCUserDataPropertySetAC : public IFCUserDataPropertySet {
public:
    explicit IFCUserDataPropertySetAC(const IFCUserDataPropertySet& set) : IFCUserDataPropertySet(set) {}
    ~IFCUserDataPropertySetAC() override;
};

} // namespace KorvexBase
