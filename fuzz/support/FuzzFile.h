#pragma once
// Writes a fuzz input to a file, creating or replacing it, for targets whose parser
// reads files; a file that cannot be written is left as it is. A plain descriptor
// write: a file stream would set up (and free) a buffer of its own for every input.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

inline void WriteFuzzFile(const std::filesystem::path& path, std::string_view bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written <= 0)
            break;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    close(fd);
}
