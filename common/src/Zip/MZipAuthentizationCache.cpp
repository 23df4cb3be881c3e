/*
 * Defines the virtual destructor through which implementations can be deleted.
 */
#include "Zip/MZipAuthentizationCache.h"

MZipAuthentizationCache::~MZipAuthentizationCache() = default;
