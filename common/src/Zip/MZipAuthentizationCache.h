#pragma once
// Implemented by a user of an archive that handles encrypted members: it answers
// passwords (see the answers of MZipDataSecurityProvider), fills the salts of new
// AES members, chooses the encryption kind of new members and learns which
// password proved right. The archive borrows it.
#include <string>

#include "Library/DLLExport.h"

class MZipDataSecurityProvider;

class DLLExport MZipAuthentizationCache {
public:
    virtual int GetPassword(MZipDataSecurityProvider* provider, const std::wstring& memberName, unsigned memberIndex,
        bool forNewMember, std::wstring& password) = 0;
    virtual void FillSalt(std::string& salt) = 0;
    // An encryption kind (0 none, 2 to 4 AES; 6 means none as well).
    virtual int GetEncryption(MZipDataSecurityProvider* provider, const std::wstring& memberName) = 0;
    virtual void PasswordAccepted(MZipDataSecurityProvider* provider, const std::wstring& memberName,
        const std::wstring& password) = 0;
    virtual ~MZipAuthentizationCache();
};
