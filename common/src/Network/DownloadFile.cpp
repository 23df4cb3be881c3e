/*
 * Claims a file name in a folder and fills it in two steps. The constructor first creates an empty
 * file under the final name, trying prefixed names when that one is taken, and then opens a hidden
 * temporary beside it. Write goes to the temporary alone, and Commit puts it in the place of the
 * empty file. Until a Commit has succeeded, the destructor cleans up through Remove.
 */
#include "Network/DownloadFile.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "Files/NativePath.h"
#include "Platform/FileReplace.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

constexpr int RandomPrefixLength = 16;

[[noreturn]] void ThrowCreateFailure(const std::wstring& path)
{
    throw KXException(std::wstring(L"Failed to craete download file ") + path);
}

} // namespace

std::wstring DownloadFile::SafeFileName(const std::wstring& name)
{
    size_t separator = name.find_last_of(L"/\\");
    std::wstring last = separator == std::wstring::npos ? name : name.substr(separator + 1);
    if (last.empty() || last == L"." || last == L"..")
        return std::wstring();
    for (wchar_t character : last) {
        // A NUL would end the path early when it is passed to open as a C string.
        if (character < 0x20 || character == 0x7F)
            return std::wstring();
    }
    return last;
}

DownloadFile::DownloadFile(const std::wstring& folder, const std::wstring& name)
    : m_folder(folder)
{
    const std::wstring separator = CUtils::GetPathSeparatorW();
    const std::filesystem::path folderPath = std::filesystem::weakly_canonical(NativePath(folder));
    int reservation = -1;
    // Attempt 0 uses the plain name and attempts 1 to 10 a fresh prefix each, so 11 names are
    // tried in all.
    for (int attempt = 0; attempt <= MaxAlternativeNames; ++attempt) {
        std::wstring candidate = folder + separator
            + (attempt == 0 ? std::wstring() : CUtils::GetRandomASCIIWString(RandomPrefixLength, -1)) + name;
        // The name is a single component, so the file lies in the folder; checked
        // all the same, as the name came from outside.
        if (std::filesystem::weakly_canonical(NativePath(candidate)).parent_path() != folderPath)
            ThrowCreateFailure(candidate);
        if (CreateExclusive(candidate, reservation)) {
            m_path = candidate;
            break;
        }
    }
    if (m_path.empty())
        throw KXException(18, "Out of attempts to create download file");
    ::close(reservation);
    for (int attempt = 0; attempt <= MaxAlternativeNames && !m_data; ++attempt) {
        const std::wstring candidate = folder + separator + L"."
            + CUtils::GetRandomASCIIWString(RandomPrefixLength, -1) + L".part";
        auto data = std::make_unique<Platform::FileBeside>(NativePath(m_path), NativePath(candidate));
        if (data->IsOpen()) {
            m_data = std::move(data);
        } else if (data->ErrorNumber() != EEXIST) {
            // An exception that leaves a constructor runs no destructor, so the reserved file has
            // to be removed by hand.
            Remove();
            ThrowCreateFailure(candidate);
        }
    }
    if (!m_data) {
        Remove();
        ThrowCreateFailure(m_path);
    }
}

DownloadFile::~DownloadFile()
{
    if (!m_committed)
        Remove();
}

bool DownloadFile::CreateExclusive(const std::wstring& path, int& descriptor)
{
    // O_EXCL makes the check and the creation one step, so two downloads cannot both claim a name.
    descriptor = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor >= 0)
        return true;
    if (errno == EEXIST)
        return false;
    ThrowCreateFailure(path);
}

void DownloadFile::Write(const char* data, size_t length)
{
    if (!m_data->Write(data, length))
        throw KXException(m_data->ErrorNumber(), "Failed to write download file");
}

void DownloadFile::Commit()
{
    if (!m_data->MoveIntoPlace(Platform::ExistingFile::Replace))
        throw KXException(m_data->ErrorNumber(), "Failed to write download file");
    // Set only after the move succeeded, so a failed one is still cleaned up by the destructor.
    m_committed = true;
}

void DownloadFile::Remove()
{
    m_data.reset();
    if (!m_path.empty())
        ::unlink(NativePath(m_path).c_str());
}
