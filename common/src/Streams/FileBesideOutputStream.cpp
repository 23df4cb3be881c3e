/*
 * Lets a writer that knows only OutputStream fill a file beside its final path. WriteFileBeside
 * opens that file, passes the stream to the callback and moves the file into place last, so an
 * exception on the way skips the replacement.
 */
#include "Streams/FileBesideOutputStream.h"

#include "Diagnostics/exceptions.h"
#include "Files/NativePath.h"
#include "Platform/FileReplace.h"
#include "Text/TextConversions.h"

FileBesideOutputStream::FileBesideOutputStream(Platform::FileBeside& file, std::string shownPath)
    : m_file(file), m_shownPath(std::move(shownPath))
{
}

void FileBesideOutputStream::Write(const char* data, size_t size)
{
    if (!m_file.Write(data, size))
        throw KXException(m_file.ErrorNumber(), ("Failed to write file " + m_shownPath).c_str());
}

void WriteFileBeside(const std::wstring& path, const std::function<void(OutputStream&)>& write)
{
    const std::string shownPath = CTextConversions::WstringToStringUTF8(path);
    Platform::FileBeside file(NativePath(path));
    if (!file.IsOpen())
        throw KXException(file.ErrorNumber(), ("Failed to open file input stream" + shownPath).c_str());
    // The stream borrows the file, so it is declared after it and destroyed first.
    FileBesideOutputStream stream(file, shownPath);
    write(stream);
    if (!file.MoveIntoPlace(Platform::ExistingFile::Replace))
        throw KXException(file.ErrorNumber(), ("Failed to replace file " + shownPath).c_str());
}
