#include "Ifc/StepKeyIndex.h"

void StepKeyIndex::Reserve(size_t count)
{
    if (count == 0) {
        m_entries = {};
        return;
    }
    // At most three quarters full: the hash bits kept in each entry decide most
    // probes without reading a key, so a fuller table costs little time.
    size_t size = 16;
    while (size < count + count / 3 + 1)
        size *= 2;
    m_entries.assign(size, 0);
}
