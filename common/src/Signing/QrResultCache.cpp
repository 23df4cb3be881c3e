/*
 * Shares analyses between threads by way of placeholder entries. GetOrAnalyze inserts one marked
 * as in progress, and Finish later replaces or erases it.
 */
#include "Signing/QrResultCache.h"

#include <iostream>

#include "MTUtils/LockedSection.h"

QrResultCache& QrResultCache::Instance()
{
    static QrResultCache cache;
    return cache;
}

std::vector<ImageDataDump> QrResultCache::GetOrAnalyze(const std::string& key,
    const std::function<QrAnalysis()>& analyze)
{
    {
        MTUtils::LockedSection lock(m_mutex);
        // Looked up afresh after each wait, because a failed analysis erases the entry and so
        // invalidates the iterator. If the entry is gone, the loop ends and this thread takes over
        // the analysis.
        for (auto found = m_entries.find(key); found != m_entries.end(); found = m_entries.find(key)) {
            std::cout << "Cache hit. Returning cached results." << std::endl;
            if (!found->second.inProgress)
                return found->second.analysis.images;
            m_finished.Wait(m_mutex, -1);
        }
        // Inserted under the same lock as the failed lookup, so two threads cannot both claim the
        // key.
        m_entries.emplace(key, Entry());
    }
    QrAnalysis analysis;
    try {
        analysis = analyze();
    } catch (...) {
        Finish(key, nullptr);
        throw;
    }
    Finish(key, &analysis);
    return analysis.images;
}

int QrResultCache::LockLevel(const std::string& key)
{
    MTUtils::LockedSection lock(m_mutex);
    const auto found = m_entries.find(key);
    return found != m_entries.end() && !found->second.inProgress ? found->second.analysis.lockLevel
                                                                 : DocLockUnknown;
}

void QrResultCache::Finish(const std::string& key, const QrAnalysis* analysis)
{
    MTUtils::LockedSection lock(m_mutex);
    if (analysis != nullptr)
        m_entries[key] = Entry{false, *analysis};
    else
        m_entries.erase(key);
    // One condition serves all keys, so every waiter must wake and check its own.
    m_finished.Broadcast();
}
