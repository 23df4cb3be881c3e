/*
 * Holds the interface's virtual destructor, defined outside the header.
 */
#include "Zip/MZipDataSecurityProvider.h"

MZipDataSecurityProvider::~MZipDataSecurityProvider() = default;
