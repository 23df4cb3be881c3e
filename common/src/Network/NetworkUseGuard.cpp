/*
 * Defines the guard's constructor and destructor, both empty, out of line.
 */
#include "Network/NetworkUseGuard.h"

namespace Network {

NetworkUseGuard::NetworkUseGuard() = default;

NetworkUseGuard::~NetworkUseGuard() = default;

} // namespace Network
