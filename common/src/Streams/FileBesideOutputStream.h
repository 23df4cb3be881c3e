#pragma once
// Writes into a file that is made beside its final path (Platform::FileBeside,
// borrowed): the caller moves it into place once everything is written. A failed
// write throws KXException with the C runtime's error number and the path shown.
#include <string>

#include "DLLExport.h"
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
