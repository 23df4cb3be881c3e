/*
 * Releases one level on construction; the destructor retakes it, blocking if necessary.
 */
#include "MTUtils/UnlockedSection.h"

namespace MTUtils {

UnlockedSection::UnlockedSection(Mutex& mutex) : m_mutex(mutex)
{
    m_mutex.Unlock();
}

UnlockedSection::~UnlockedSection()
{
    m_mutex.Lock();
}

} // namespace MTUtils
