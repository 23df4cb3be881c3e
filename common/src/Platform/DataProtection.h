#pragma once
// Protected data: bytes encrypted so that only this user (user scope) or this
// machine (machine scope) can read them back, optionally bound to extra entropy
// that must be given again to read them.
//
// AES-256-GCM under a key kept in a key file, created on first use: a per-machine
// key (readable by every local user) and one per user (mode 0600 in a folder of
// mode 0700), both under the maker's folder of the data root. A blob is
//   version (1) | scope (0 user, 1 machine) | 12-byte nonce | cipher text | 16-byte tag
// with the version and scope bytes and the entropy as additional data, so a
// changed byte, another key or other entropy makes reading it fail.
#include <string>

#include "Library/DLLExport.h"

namespace Platform {

enum class DataProtectionScope : unsigned char {
    User = 0,
    Machine = 1,
};

class DLLExport DataProtector {
public:
    // Keys in `keyFolder`: "machine.key" and "Users/<userId>/user.key".
    DataProtector(std::string keyFolder, std::string userId);

    // The protector of the current user, with its keys under the data root.
    static DataProtector ForCurrentUser();

    // False when no key could be read or created, or encryption failed.
    bool Protect(const std::string& plain, const std::string& entropy, DataProtectionScope scope,
        std::string& blob) const;
    // False for anything that does not open: a malformed or changed blob, another
    // key, other entropy, a missing key.
    bool Unprotect(const std::string& blob, const std::string& entropy, std::string& plain) const;

    const std::string& KeyFile(DataProtectionScope scope) const;

private:
    std::string m_machineKeyFile;
    std::string m_userKeyFile;
};

} // namespace Platform
