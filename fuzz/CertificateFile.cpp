// A file of the personal certificate store (with the ".key" file beside it): the
// reader takes what it can and never crashes, and the entry it makes answers every
// question the certificate manager asks of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/CertificateStore.h"
#include "Signing/CertificateManagerWindows.h"
#include "support/FuzzDataRoot.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Between the certificate file and the key file in an input.
const std::string KeyFileMarker = "\n%%KEY%%\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDataRoot();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t marker = input.find(KeyFileMarker);
    const std::string file = input.substr(0, marker);
    const std::string keyFile = marker == std::string::npos ? std::string() : input.substr(marker + KeyFileMarker.size());
    const std::shared_ptr<const Platform::StoredCertificate> entry = Platform::StoredCertificate::FromFile(file, keyFile);
    if (!entry)
        return 0;
    Require(!entry->Encoded().empty());
    const std::wstring subject = entry->SubjectName();
    const std::wstring issuer = entry->IssuerName();
    const std::wstring display = entry->DisplayName();
    (void)entry->KeyUsage();
    (void)entry->NotBefore();
    (void)entry->NotAfter();
    const CertificateEarInfo ear = CertificateManagerWindows::EvaluateCertificateEar(subject, issuer, entry->HasPrivateKey());
    Require(ear.status >= CertificateEarInfo::ENotEar);
    return 0;
}
