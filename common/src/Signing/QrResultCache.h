#pragma once
// The process-wide cache of QR analyses, keyed by file content: each key is
// analysed once at a time. The first thread to ask for a key runs the analysis
// without holding the cache's lock; threads asking for the same key meanwhile
// wait for it and then receive a copy of its images. A finished entry never
// changes again. An analysis that throws leaves nothing behind: its entry is
// removed, the waiters are woken (one of them analyses again) and the error goes
// to the caller.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MTUtils/CondVar.h"
#include "MTUtils/Mutex.h"
#include "Signing/QrDetectionRecords.h"

struct QrAnalysis {
    std::vector<ImageDataDump> images;
    int lockLevel = DocLockUnknown;
};

class QrResultCache {
public:
    static QrResultCache& Instance();

    // The images of the key's finished analysis, else those of `analyze`, run now.
    std::vector<ImageDataDump> GetOrAnalyze(const std::string& key, const std::function<QrAnalysis()>& analyze);
    // The lock level of the key's finished analysis; 0 while there is none.
    int LockLevel(const std::string& key);

private:
    struct Entry {
        bool inProgress = true;
        QrAnalysis analysis;
    };

    QrResultCache() = default;
    // Stores the analysis (or, without one, removes the entry) and wakes the waiters.
    void Finish(const std::string& key, const QrAnalysis* analysis);

    MTUtils::Mutex m_mutex;
    MTUtils::CondVar m_finished;
    std::map<std::string, Entry> m_entries;
};
