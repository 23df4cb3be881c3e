#pragma once
// Asking a DHCP server for one option with a DHCPINFORM (RFC 2131, RFC 2132): the
// proxy auto-discovery reads option 252, the auto-config URL.
#include <cstdint>
#include <optional>
#include <string>

#include "Library/DLLExport.h"

// Where the query goes and where answers are received.
struct DLLExport DhcpServerAddress {
    std::string server = "255.255.255.255";
    int serverPort = 67;
    std::string local = "0.0.0.0";
    int localPort = 68;
    // How long each receive waits.
    int receiveTimeoutMs = 2000;
};

// The option's value, empty when no server answers with it. This machine's
// network configuration is not asked: proxy discovery through DHCP answers
// nothing here, and nothing is sent.
DLLExport std::string QueryDhcpOption(int option);
// Sends the query to the given address and reads up to 11 answers; the first one
// that belongs to the query gives the result. Failures give the empty text.
DLLExport std::string QueryDhcpOption(int option, const DhcpServerAddress& server);

// The 247-byte request for one option; the transaction id in the machine's byte order.
DLLExport std::string BuildDhcpInform(int option, uint32_t transactionId);
// Nothing when the datagram does not answer that request (too short, another
// transaction id, no magic cookie); otherwise the option's value, empty when the
// option is missing or its bytes are cut off. Option 252 loses its trailing NULs.
DLLExport std::optional<std::string> ParseDhcpAnswer(const std::string& datagram, uint32_t transactionId, int option);
