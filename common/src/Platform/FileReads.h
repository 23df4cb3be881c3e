#pragma once
// Whole-file reads of the library and the add-ons: the platform layer's read
// (Platform/FileAccess.h: regular files only, in chunks, within a bound), ended by
// the calling thread's stop request (MTUtils::StopRequest::OfCurrentThread: a
// worker's own, the process's stop on the host's main thread and on threads
// without a request), so that no caller
// passes a stop itself. Paths are UTF-8 file-system paths.
//
// Each kind of file is read within its own bound: a larger file is refused
// (FileRead::OverBound), never read into memory.
#include <cstddef>
#include <string>

#include "Library/DLLExport.h"
#include "Platform/FileAccess.h"

namespace Platform {

namespace FileBounds {
// Settings and key files a person or the system writes by hand: config.ini,
// registry.ini, system_proxy.ini, data-protection keys.
constexpr size_t SettingsBytes = size_t(1) << 20;
// Documents read whole to be parsed or handed on: XML, JSON and text files,
// encrypted files, pictures, proxy auto-config scripts.
constexpr size_t DocumentBytes = size_t(1) << 30;
// Drawings exchanged with other programs (DXF), which may be very large.
constexpr size_t DrawingBytes = size_t(4) << 30;
// What the system's own /proc and /sys files may hold.
constexpr size_t SystemTableBytes = size_t(64) << 20;
} // namespace FileBounds

// What a wait of the calling thread on a file watches: its stop request's
// descriptor; on a thread without a request of its own, the process's stop.
DLLExport int StopDescriptorOfThread();

// Platform::ReadWholeFile ended by StopDescriptorOfThread().
DLLExport FileRead ReadWholeFileWatchingStop(const std::string& path, std::string& bytes, size_t maxBytes);

// Whether ReadWholeFileWatchingStop read the whole document (FileBounds::DocumentBytes):
// for callers to whom any other answer means the file cannot be read.
DLLExport bool ReadWholeDocument(const std::string& path, std::string& bytes);

} // namespace Platform
