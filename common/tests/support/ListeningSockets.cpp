/*
 * Joins two views under /proc to find a process's listening TCP ports: the socket inodes its
 * descriptors link to, and the kernel's socket tables, where each line carries a state, a local
 * address and an inode. A port counts when its line is in the listening state and its inode
 * belongs to the process.
 */
#include "support/ListeningSockets.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace korvex::test {

namespace {

// The inodes of the process's sockets, from its descriptors' links "socket:[inode]".
std::set<std::string> SocketInodes(pid_t pid)
{
    std::set<std::string> inodes;
    std::error_code unreadable;
    // Given an error code, opening an unreadable directory yields an end iterator, so the result
    // is empty rather than an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", unreadable)) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // For "socket:[123]", 12 characters long, the 12 - 9 = 3 characters from index 8 are
        // "123".
        if (!error && target.rfind("socket:[", 0) == 0 && target.back() == ']')
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

} // namespace

std::set<int> ListeningPorts(pid_t pid)
{
    const std::set<std::string> inodes = SocketInodes(pid);
    std::set<int> ports;
    // A line per socket: slot, local "hex-address:hex-port", remote, state (0A
    // listens), queues, timer, retransmits, uid, timeout, inode.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // The first line holds column titles.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos && inodes.count(inode) != 0)
                ports.insert(static_cast<int>(std::stoul(local.substr(colon + 1), nullptr, 16)));
        }
    }
    return ports;
}

} // namespace korvex::test
