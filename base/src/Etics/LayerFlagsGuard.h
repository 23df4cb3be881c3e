#pragma once
// Opens a layer for changes while it lives: its hidden, locked and related flag
// bits (0x17) are cleared on construction and set back to their former values on
// destruction, on every path out of the scope.
#include <string>

#include "GS/GSTypes.h"

namespace KorvexBase {

class LayerFlagsGuard {
public:
    // Layer index 0 or less is no layer: nothing is changed.
    explicit LayerFlagsGuard(Int16 layer);
    ~LayerFlagsGuard();
    LayerFlagsGuard(const LayerFlagsGuard&) = delete;
    LayerFlagsGuard& operator=(const LayerFlagsGuard&) = delete;

    static constexpr UInt16 kOpenedBits = 0x17;

private:
    // Sets the layer's opened bits to those of `bits`; false when the layer cannot be changed.
    bool SetBits(UInt16 bits) const;

    Int16 m_layer;
    UInt16 m_former = 0;
    bool m_changed = false;
};

// The index of the layer of that name, created when there is none: the host's
// error when it can be neither read nor created.
GSErrCode FindOrCreateLayer(const std::string& name, Int16& layer);

} // namespace KorvexBase
