// How AddonBase processes a folder of downloaded files: on the thread that asks,
// or on the main thread when the add-on wants its processing there.
#include "Addon/AddonBase.h"
#include "Addon/FilePreprocessor.h"
#include "Config/KXLogger.h"
#include "MTUtils/LockedSection.h"

// Runs the add-on's DoProcessFilesOfDirectory either directly or through the main thread's queue,
// and hands preprocessing to a FilePreprocessor. The waiting call can lend its stack data and the
// caller's result string to the message, and reads any answer but 1 as failure. The debug variant
// does not wait, so its data must outlive the call.
bool AddonBase::ProcessFilesOfDirectory(const std::wstring& folder, std::wstring& result, MKXProgressListener* listener)
{
    if (m_marshalProcessing && !IsCurrentThreadMain()) {
        DirectoryCall call{folder, &result, listener};
        return SendMainThreadMessage(EProcessDirectory, 0, &call, false) == 1;
    }
    return DoProcessFilesOfDirectory(folder, result, listener);
}

bool AddonBase::ProcessFilesOfDirectoryDebug(const std::wstring& folder, std::wstring& result,
    MKXProgressListener* listener)
{
    // The result text is copied, so the caller's string never receives the outcome.
    auto run = std::make_unique<DebugDirectoryRun>(DebugDirectoryRun{result, {folder, nullptr, listener}});
    run->call.result = &run->result;
    // Moving the owning pointer into the list, or the list growing, leaves the run itself in
    // place, so this address stays valid for the message.
    DirectoryCall* call = &run->call;
    {
        MTUtils::LockedSection lock(m_mutex);
        m_debugRuns.push_back(std::move(run));
    }
    PostUserMessage(EProcessDirectory, 0, call);
    // Posted second because the queue hands out its oldest message first.
    PostUserMessage(EHandleProcessCompeted, 0, nullptr);
    return false;
}

bool AddonBase::PreprocessDirectory(const std::wstring& folder)
{
    KX_LOG_AS(false, "AddonBase::PreprocessDirectory", "AddonBase::PreprocessFilesOfDirectory path: {0}", folder);
    FilePreprocessor preprocessor;
    return preprocessor.PreprocessFilesOfDirectory(folder);
}
