#pragma once
// One entry of the add-on's token list: a token issued to the bridge process, or a
// record of a request that came without the issued token (kept for the log only).
#include <string>

#include "Network/NetAddress.h"

struct AccessTokenRecord {
    // Kinds: what the record says of its address.
    static constexpr int AdmittedFromAddress = 0;
    static constexpr int AdmittedFromAny = 1;
    static constexpr int RefusedFromAddress = 2;
    static constexpr int Refused = 3;

    // The header text; empty for requests without the header.
    std::string token;
    // The client address a record was observed from; empty for issued tokens.
    Network::NetAddress remoteAddress;
    int kind = AdmittedFromAny;
    // 0 for issued tokens, 1 for records made from requests.
    int observed = 0;
    bool active = true;
};
