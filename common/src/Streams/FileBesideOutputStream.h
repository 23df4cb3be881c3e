#pragma once
// Writes into a file that is made beside its final path (Platform::FileBeside,
// borrowed): the caller moves it into place once everything is written. A failed
// write throws KXException with the C runtime's error number and the path shown.
//
// WriteFileBeside does the whole cycle for a writer that fills a stream.
#include <functional>
#include <string>

#include "Library/DLLExport.h"
#include "Streams/OutputStream.h"

namespace Platform {
class FileBeside;
}

class DLLExport FileBesideOutputStream : public OutputStream {
public:
    // `shownPath` names the file in the message of a failed write.
    FileBesideOutputStream(Platform::FileBeside& file, std::string shownPath);

    void Write(const char* data, size_t size) override;

private:
    Platform::FileBeside& m_file;
    std::string m_shownPath;
};

// Has `write` fill a file beside the path and moves it into place, replacing the
// file there. Fails with KXException ("Failed to open file input stream" and the
// path, "Failed to replace file " and the path, or a failed write), leaving the
// file at the path as it was; an exception of `write` passes on the same way.
DLLExport void WriteFileBeside(const std::wstring& path, const std::function<void(OutputStream&)>& write);
