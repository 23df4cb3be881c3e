// Fuzz target: a proxy's 407 answer head and its Proxy-Authenticate values, as
// the CONNECT tunnel reads them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Network/CredentialCache.h"
#include "Network/HTTPHeaders.h"
#include "Network/HTTPProxyTunnel.h"

// Feeds the same bytes first to the value parser, then to the head parser as a whole answer head,
// and traps if either path accepts a scheme other than Basic or NTLM.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    int scheme = 0;
    std::wstring realm;
    if (HTTPProxyTunnel::ParseProxyAuthenticate(bytes, scheme, realm)
        && scheme != CredentialCache::ESchemeBasic && scheme != CredentialCache::ESchemeNTLM)
        __builtin_trap();
    HTTPHeaders head;
    if (head.ParseHeaders(bytes, true) >= 0) {
        // Cleared so that a scheme left by the first parse is not mistaken for one chosen from the
        // head.
        scheme = 0;
        if (HTTPProxyTunnel::ChooseChallenge(head, scheme, realm)
            && scheme != CredentialCache::ESchemeBasic && scheme != CredentialCache::ESchemeNTLM)
            __builtin_trap();
    }
    return 0;
}
