#include "Streams/FileBesideOutputStream.h"

#include "Diagnostics/exceptions.h"
#include "Platform/FileReplace.h"

FileBesideOutputStream::FileBesideOutputStream(Platform::FileBeside& file, std::string shownPath)
    : m_file(file), m_shownPath(std::move(shownPath))
{
}

void FileBesideOutputStream::Write(const char* data, size_t size)
{
    if (!m_file.Write(data, size))
        throw KXException(m_file.ErrorNumber(), ("Failed to write file " + m_shownPath).c_str());
}
