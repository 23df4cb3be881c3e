/*
 * Looks a port up in the kernel's socket tables, read as text. Each table is scanned to one of
 * three results, and anything but Free counts as taken, so the IPv4 table is read only when the
 * IPv6 one reports Free.
 */
#include "Platform/ListeningPorts.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Platform/FileReads.h"

namespace Platform {
namespace {

constexpr const char* ListenState = "0A";

enum class TableResult { Unreadable, Listening, Free };

// Rows: "sl local_address:port remote_address:port st ...", hex fields.
TableResult ScanTable(const char* path, int port, bool mayBeAbsent)
{
    std::string text;
    const FileRead read = ReadWholeFileWatchingStop(path, text, FileBounds::SystemTableBytes);
    // errno is looked at straight after the read, before another call can change it.
    if (read == FileRead::Unreadable && mayBeAbsent && errno == ENOENT)
        return TableResult::Free;
    std::istringstream table(text);
    std::string line;
    // The first line holds the column titles; a table without even that counts as unreadable.
    if (read != FileRead::Read || !std::getline(table, line))
        return TableResult::Unreadable;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state))
            continue;
        size_t colon = local.rfind(':');
        if (colon == std::string::npos || state != ListenState)
            continue;
        // The port follows the last colon in hex: "0100007F:1F90" gives "1F90", which is 8080.
        const std::string portText = local.substr(colon + 1);
        char* end = nullptr;
        long localPort = std::strtol(portText.c_str(), &end, 16);
        if (end != portText.c_str() && *end == '\0' && localPort == port)
            return TableResult::Listening;
    }
    return TableResult::Free;
}

} // namespace

bool IsTcpPortListening(int port)
{
    // A kernel without IPv6 has no IPv6 table at all: nothing listens there.
    return ScanTable("/proc/net/tcp6", port, true) != TableResult::Free
        || ScanTable("/proc/net/tcp", port, false) != TableResult::Free;
}

} // namespace Platform
