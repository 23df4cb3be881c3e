/*
 * Binds the exported factory to the manager of the user's own store.
 */
#include "Signing/CertificateManager.h"

#include "Signing/CertificateManagerWindows.h"

CertificateManager::~CertificateManager() = default;

CertificateManager* CertificateManager::Create()
{
    return new CertificateManagerWindows();
}
