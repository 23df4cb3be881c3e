#pragma once
// Writes a fuzz input to a file, creating or replacing it, for targets whose parser
// reads files. Straight through the file descriptor: a stream's buffer, allocated
// afresh for every input, cost more than the write.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

inline void WriteFuzzFile(const std::filesystem::path& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t step = write(fd, bytes.data() + written, bytes.size() - written);
        if (step <= 0)
            break;
        written += static_cast<size_t>(step);
    }
    close(fd);
}
