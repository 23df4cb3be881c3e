/*
 * Pairs one Lock with one Unlock, also when an exception leaves the scope.
 */
#include "MTUtils/LockedSection.h"

namespace MTUtils {

LockedSection::LockedSection(Mutex& mutex) : m_mutex(mutex)
{
    m_mutex.Lock();
}

LockedSection::~LockedSection()
{
    m_mutex.Unlock();
}

} // namespace MTUtils
