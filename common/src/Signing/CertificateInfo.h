#pragma once
// One signing certificate of the user's personal store as the certificate
// manager lists it.
#include <memory>
#include <string>

#include "Signing/CertificateEarInfo.h"

namespace Platform {
class StoredCertificate;
}

struct CertificateInfo {
    // SHA-1 of the certificate's encoded form, 40 lower-case hexadecimal digits.
    std::string thumbprint;
    // The simple display name, cut to 255 UTF-16 units.
    std::wstring displayName;
    // The issuer as an X.500 text.
    std::wstring issuer;
    bool canSign = false;
    // Validity in 100-nanosecond units since 1601-01-01 00:00 UTC.
    long long notAfter = 0;
    long long notBefore = 0;
    // The store's certificate, released with the last record that refers to it.
    std::shared_ptr<const Platform::StoredCertificate> context;
    // The EAR rating, lowered to 2 when the certificate's chain fails.
    CertificateEarInfo ear;
};
