/*
 * Gives the abstract hash interface its defaulted virtual destructor, defined out of line.
 */
#include "Crypto/MHash.h"

MHash::~MHash() = default;
