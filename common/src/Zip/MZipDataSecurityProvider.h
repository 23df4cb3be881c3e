#pragma once
// What a member stream asks of its archive when the member is encrypted:
// passwords, the news that a password proved right, and salts for new members.
// ZipFile implements it.
#include <string>

#include "Library/DLLExport.h"

class DLLExport MZipDataSecurityProvider {
public:
    // Password answers.
    static constexpr int ENoPassword = 0;
    static constexpr int EPasswordMayRetry = 2; // may be asked for again when it proves wrong
    static constexpr int EPasswordTooLong = 3;
    static constexpr int EPasswordFinal = 1;    // any other value is final too

    virtual int GetPassword(int memberIndex, std::wstring& password) = 0;
    virtual void PasswordAccepted(int memberIndex, const std::wstring& password) = 0;
    virtual void FillSalt(std::string& salt) = 0;
    virtual ~MZipDataSecurityProvider();
};
