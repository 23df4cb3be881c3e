/*
 * Encrypts and decrypts small byte strings with AES-256-GCM under keys that live in files, one for
 * each scope. Protect loads the key of the requested scope, creating its file when it cannot be
 * read, and writes the scope into the blob. Unprotect takes the scope from the blob, picks the key
 * file by it and never creates a key, since a fresh one could not open old data. Both hand their
 * result to the caller's string only after success, so a failed call leaves that string as it was.
 */
#include "Platform/DataProtection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mbedtls/cipher.h>
#include <mbedtls/gcm.h>
#include <mbedtls/platform_util.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <vector>

#include "Platform/DataFolders.h"
#include "Platform/FileAccess.h"
#include "Platform/FileReplace.h"
#include "Platform/SecureRandom.h"

namespace Platform {
namespace {

// These sizes are the stored layout: changing one makes existing blobs or key files unreadable, so
// a new layout needs a new version number.
constexpr unsigned char BlobVersion = 1;
constexpr size_t KeySize = 32;
constexpr size_t NonceSize = 12;
constexpr size_t TagSize = 16;
constexpr size_t HeaderSize = 2;

// A key in memory, wiped when it goes away.
class Key {
public:
    Key() : m_bytes{} {}
    ~Key() { mbedtls_platform_zeroize(m_bytes, sizeof m_bytes); }
    // Copying is barred so that the key bytes stay in one place, which the destructor wipes.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    unsigned char* Data() { return m_bytes; }

private:
    unsigned char m_bytes[KeySize];
};

// Read straight into the key's own memory, which is wiped, and not through a
// whole-file read that would leave a copy behind.
bool ReadKeyFile(const std::string& file, Key& key)
{
    // O_NOFOLLOW refuses a symbolic link in place of the key file itself.
    const int fd = OpenRegularFile(file, O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info {};
    // A file of any other length is no key; a short read fails as well, so a partly filled key is
    // never used.
    bool ok = fstat(fd, &info) == 0 && info.st_size == static_cast<off_t>(KeySize)
        && read(fd, key.Data(), KeySize) == static_cast<ssize_t>(KeySize);
    close(fd);
    return ok;
}

// Writes a fresh key beside the final name and moves it into place without
// replacing, so a key file is never seen half-written and a key that another
// process created first wins.
bool CreateKeyFile(const std::string& file, mode_t fileMode, mode_t folderMode)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error)
            return false;
        // Only a folder created here gets the mode, and only the innermost one; create_directories
        // gives its parents the default permissions.
        chmod(folder.c_str(), folderMode);
    }
    Key key;
    try {
        SecureRandomBytes(key.Data(), KeySize);
    } catch (...) {
        return false;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(key.Data()), KeySize);
    int errorNumber = 0;
    // EEXIST counts as success because another process's key serves equally well; the caller then
    // reads whichever file is there.
    return WriteWholeFile(file, bytes, {ExistingFile::Keep, fileMode}, errorNumber) || errorNumber == EEXIST;
}

bool LoadKey(const std::string& file, DataProtectionScope scope, bool create, Key& key)
{
    if (ReadKeyFile(file, key))
        return true;
    if (!create)
        return false;
    const bool machine = scope == DataProtectionScope::Machine;
    // The machine key must be readable by other local users, hence 0644 and 0755; a user key stays
    // with its owner.
    if (!CreateKeyFile(file, machine ? 0644 : 0600, machine ? 0755 : 0700))
        return false;
    // Reads the key back from the file instead of using the generated one: when two processes
    // create it at once, both end up with the one that was kept.
    return ReadKeyFile(file, key);
}

// The additional data: the blob's version and scope bytes, then the entropy.
std::string AdditionalData(const unsigned char header[HeaderSize], const std::string& entropy)
{
    // The header has a fixed length, so header and entropy can be joined without a separator and
    // still be told apart.
    return std::string(reinterpret_cast<const char*>(header), HeaderSize) + entropy;
}

} // namespace

DataProtector::DataProtector(std::string keyFolder, std::string userId)
    : m_machineKeyFile(keyFolder + "/machine.key")
    , m_userKeyFile(keyFolder + "/Users/" + userId + "/user.key")
{
}

DataProtector DataProtector::ForCurrentUser()
{
    return DataProtector(MachineDataFolder() + "/Korvex/DataProtection", std::to_string(geteuid()));
}

const std::string& DataProtector::KeyFile(DataProtectionScope scope) const
{
    return scope == DataProtectionScope::Machine ? m_machineKeyFile : m_userKeyFile;
}

bool DataProtector::Protect(
    const std::string& plain, const std::string& entropy, DataProtectionScope scope, std::string& blob) const
{
    Key key;
    if (!LoadKey(KeyFile(scope), scope, true, key))
        return false;
    // The scope value goes into the blob as it is, so the enumerators' numbers are part of the
    // format.
    const unsigned char header[HeaderSize] = {BlobVersion, static_cast<unsigned char>(scope)};
    unsigned char nonce[NonceSize];
    try {
        // Every call needs a new nonce: repeating one under the same key would break GCM's secrecy
        // and its tag.
        SecureRandomBytes(nonce, sizeof nonce);
    } catch (...) {
        return false;
    }
    const std::string additional = AdditionalData(header, entropy);
    // GCM adds no padding, so 5 plain bytes give 2 + 12 + 5 + 16 = 35 bytes, with the tag starting
    // at offset 19.
    std::string result(HeaderSize + NonceSize + plain.size() + TagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(result.data());
    std::copy(header, header + HeaderSize, out);
    std::copy(nonce, nonce + NonceSize, out + HeaderSize);

    mbedtls_gcm_context gcm;
    mbedtls_gcm_init(&gcm);
    int status = mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, key.Data(), KeySize * 8);
    if (status == 0)
        status = mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, plain.size(), nonce, NonceSize,
            reinterpret_cast<const unsigned char*>(additional.data()), additional.size(),
            reinterpret_cast<const unsigned char*>(plain.data()), out + HeaderSize + NonceSize, TagSize,
            out + HeaderSize + NonceSize + plain.size());
    mbedtls_gcm_free(&gcm);
    if (status != 0)
        return false;
    blob = std::move(result);
    return true;
}

bool DataProtector::Unprotect(const std::string& blob, const std::string& entropy, std::string& plain) const
{
    // The shortest valid blob has 30 bytes and holds an empty text; this check also keeps the
    // length subtraction below from wrapping around.
    if (blob.size() < HeaderSize + NonceSize + TagSize)
        return false;
    const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
    if (in[0] != BlobVersion || in[1] > static_cast<unsigned char>(DataProtectionScope::Machine))
        return false;
    const auto scope = static_cast<DataProtectionScope>(in[1]);
    Key key;
    if (!LoadKey(KeyFile(scope), scope, false, key))
        return false;
    const std::string additional = AdditionalData(in, entropy);
    const size_t length = blob.size() - HeaderSize - NonceSize - TagSize;
    std::string result(length, '\0');

    mbedtls_gcm_context gcm;
    mbedtls_gcm_init(&gcm);
    int status = mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, key.Data(), KeySize * 8);
    // The tag is checked over cipher text, header and entropy together, so entropy that differs
    // from the one given to Protect fails just like a changed byte.
    if (status == 0)
        status = mbedtls_gcm_auth_decrypt(&gcm, length, in + HeaderSize, NonceSize,
            reinterpret_cast<const unsigned char*>(additional.data()), additional.size(),
            in + HeaderSize + NonceSize + length, TagSize, in + HeaderSize + NonceSize,
            reinterpret_cast<unsigned char*>(result.data()));
    mbedtls_gcm_free(&gcm);
    if (status != 0) {
        mbedtls_platform_zeroize(result.data(), result.size());
        return false;
    }
    plain = std::move(result);
    return true;
}

} // namespace Platform
