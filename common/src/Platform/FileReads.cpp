/*
 * Runs whole-file reads under a stop descriptor looked up afresh on each call from the calling
 * thread, so the same call can be ended by a different stop depending on which thread makes it.
 */
#include "Platform/FileReads.h"

#include "MTUtils/StopRequest.h"
#include "Platform/ProcessStop.h"

namespace Platform {

int StopDescriptorOfThread()
{
    MTUtils::StopRequest* stop = MTUtils::StopRequest::OfCurrentThread();
    return stop != nullptr ? stop->Descriptor() : ProcessStop::Descriptor();
}

FileRead ReadWholeFileWatchingStop(const std::string& path, std::string& bytes, size_t maxBytes)
{
    return ReadWholeFile(path, bytes, maxBytes, StopDescriptorOfThread());
}

bool ReadWholeDocument(const std::string& path, std::string& bytes)
{
    return ReadWholeFileWatchingStop(path, bytes, FileBounds::DocumentBytes) == FileRead::Read;
}

} // namespace Platform
