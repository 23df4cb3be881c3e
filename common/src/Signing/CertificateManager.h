#pragma once
// The library's exported entry for choosing a signing certificate: lists the
// signing certificates of the user's personal store, the most suitable first,
// lets the user choose one in a dialog that warns about certificates that do not
// look like an EAR (the Czech chambers' electronic authorisation stamp), and
// finds a certificate's display name by its thumbprint.
//
// Nothing throws for store or dialog failures: diagnostics go to the standard
// output and error streams (UTF-8) and the results are empty.
#include <string>
#include <vector>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"
#include "Signing/CertificateInfo.h"

class DLLExport CertificateManager : public KXHookedObject {
public:
    virtual ~CertificateManager();

    // The store's certificates without those of a "DO_NOT_TRUST" issuer, read
    // anew on every call, in order: those that can sign first, then those of a
    // PostSignum issuer, then those that are not root-like, then the later end of
    // validity first; ties keep the store's order.
    virtual std::vector<CertificateInfo> GetCertificates() = 0;
    // Shows the chooser; the chosen certificate's thumbprint, or empty. A second
    // selection waits until the first one has ended.
    virtual std::string SelectCertificate() = 0;
    // The display name of the listed certificate with exactly this thumbprint,
    // read whole; empty when there is none.
    virtual std::wstring GetCertificateNameByThumbprint(const std::string& thumbprint) = 0;

    // A new manager of the user's store; the caller owns it.
    static CertificateManager* Create();
};
