#include "Crypto/KXCrypt.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/platform_util.h>

#include <charconv>
#include <vector>

#include "Crypto/AesContext.h"
#include "Crypto/Crc32.h"
#include "Crypto/HMAC.h"
#include "Crypto/Pkcs7Padding.h"
#include "Crypto/Sha1.h"
#include "Crypto/Sha512.h"
#include "Files/NativePath.h"
#include "Platform/FileReads.h"
#include "Platform/FileReplace.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

constexpr char RandomTextAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t CodeSize = 64;
constexpr size_t IvSize = 16;
constexpr size_t BlockSize = 16;
constexpr size_t LongestFirstLine = 64;
constexpr const char* Marker = "ENC";
constexpr const char* OsMethod = "OS";
constexpr const char* AesMethod = "AES256";
constexpr const char* AesHash = "HMAC_SHA256";
// Encrypted files are readable and writable by their owner only.
constexpr mode_t OwnerOnly = 0600;

const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* Bytes(std::string& text)
{
    return reinterpret_cast<unsigned char*>(text.data());
}

std::string Digest(MHash& hash, const std::string& data)
{
    hash.Update(Bytes(data), static_cast<unsigned int>(data.size()));
    std::string out(static_cast<size_t>(hash.GetDigestSize()), '\0');
    hash.Finish(Bytes(out), static_cast<unsigned int>(out.size()));
    return out;
}

// Compares without stopping at the first difference, so the time taken tells
// nothing about where two codes differ.
bool ConstantTimeEquals(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::string DerivePbkdf2(mbedtls_md_type_t type, const std::string& password, const std::string& salt, int iterations,
    int length)
{
    int result = MBEDTLS_ERR_PKCS5_BAD_INPUT_DATA;
    std::string key(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length >= 0 && iterations > 0) {
        mbedtls_md_context_t md;
        mbedtls_md_init(&md);
        result = mbedtls_md_setup(&md, mbedtls_md_info_from_type(type), 1);
        if (result == 0)
            result = mbedtls_pkcs5_pbkdf2_hmac(&md, Bytes(password), password.size(), Bytes(salt), salt.size(),
                static_cast<unsigned int>(iterations), static_cast<uint32_t>(length), Bytes(key));
        mbedtls_md_free(&md);
    }
    if (result != 0) {
        mbedtls_platform_zeroize(key.data(), key.size());
        throw KXException(result, "PBKDF failed");
    }
    return key;
}

std::vector<std::string> SplitAtBlanks(const std::string& line)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        if (end > start)
            items.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Writes the whole content to a fresh file (owner only) beside `path`, then moves
// it into place (replacing or, without `overwrite`, only where no file exists
// yet), so the file is never seen half-written and a failure leaves what was there.
void WriteEncryptedContent(const std::wstring& path, const std::string& content, bool overwrite)
{
    const auto openFailure = [&] { return KXException(std::wstring(L"Failed to open file for write: ") + path); };
    Platform::FileBeside file(NativePath(path), OwnerOnly);
    if (!file.IsOpen())
        throw openFailure();
    if (!file.Write(content) || !file.Finish())
        throw KXException(file.ErrorNumber(), "Failed to write encrypted file");
    if (!file.MoveIntoPlace(overwrite ? Platform::ExistingFile::Replace : Platform::ExistingFile::Keep))
        throw openFailure();
}

} // namespace

int KXCrypt::GetRandomData(std::string& out, int length, bool text)
{
    out.assign(static_cast<size_t>(std::max(length, 0)), '\0');
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    int result = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
    // The generator hands out at most MBEDTLS_CTR_DRBG_MAX_REQUEST bytes a call.
    for (size_t done = 0; result == 0 && done < out.size();) {
        const size_t part = std::min<size_t>(out.size() - done, MBEDTLS_CTR_DRBG_MAX_REQUEST);
        result = mbedtls_ctr_drbg_random(&drbg, Bytes(out) + done, part);
        done += part;
    }
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
    if (result == 0 && text)
        for (char& c : out)
            c = RandomTextAlphabet[static_cast<unsigned char>(c) % (sizeof RandomTextAlphabet - 1)];
    return result;
}

std::string KXCrypt::GetRandomData(int length, bool text)
{
    std::string out;
    const int result = GetRandomData(out, length, text);
    if (result != 0)
        throw KXException(result, "Failed to get random data");
    return out;
}

std::string KXCrypt::SHA1(const std::string& data)
{
    Sha1 hash;
    return Digest(hash, data);
}

std::string KXCrypt::SHA512(const std::string& data)
{
    Sha512 hash;
    return Digest(hash, data);
}

uint32_t KXCrypt::Crc32(const std::string& data)
{
    ::Crc32 crc;
    crc.Update(Bytes(data), static_cast<unsigned int>(data.size()));
    return crc.Value();
}

std::string KXCrypt::HMAC_SHA512(const std::string& key, const std::string& message)
{
    Sha512 hash;
    HMAC hmac(&hash, Bytes(key), static_cast<int>(key.size()));
    return Digest(hmac, message);
}

std::string KXCrypt::HKDF(const std::string& key, int bits)
{
    if (bits % 8 != 0)
        throw KXException(0, "Bits must be multiply of 8");
    const int length = std::max(bits / 8, 0);
    std::string result = HMAC_SHA512(key, GetRandomData(length, false));
    if (result.size() > static_cast<size_t>(length))
        result.resize(static_cast<size_t>(length));
    else
        result += GetRandomData(length - static_cast<int>(result.size()), false);
    return result;
}

std::string KXCrypt::DeriveKey_PBKDF2_HMAC_SHA1(
    const std::string& password, const std::string& salt, int iterations, int length)
{
    return DerivePbkdf2(MBEDTLS_MD_SHA1, password, salt, iterations, length);
}

std::string KXCrypt::DeriveKey_PBKDF2_HMAC_SHA256(
    const std::string& password, const std::string& salt, int iterations, int length)
{
    return DerivePbkdf2(MBEDTLS_MD_SHA256, password, salt, iterations, length);
}

int KXCrypt::AES_Encrypt(const std::string& plain, const std::string& key, std::string& out)
{
    AesContext aes;
    int result = mbedtls_aes_setkey_enc(aes.Get(), Bytes(key), static_cast<unsigned int>(key.size() * 8));
    if (result != 0)
        return result;
    std::string iv;
    result = GetRandomData(iv, IvSize, false);
    if (result != 0)
        return result;
    const std::string code = HMAC_SHA512(key, plain);

    std::string padded = Pkcs7Padding::Pad(plain);
    std::string cipher(padded.size(), '\0');
    std::string chain = iv;
    result = mbedtls_aes_crypt_cbc(aes.Get(), MBEDTLS_AES_ENCRYPT, padded.size(), Bytes(chain), Bytes(padded),
        Bytes(cipher));
    mbedtls_platform_zeroize(padded.data(), padded.size());
    if (result != 0)
        return result;
    out = code + iv + cipher;
    return 0;
}

int KXCrypt::AES_Decrypt(const std::string& data, const std::string& key, std::string& out)
{
    if (data.size() < CodeSize + IvSize + BlockSize)
        return ErrorEnvelopeTooShort;
    return AES_Decrypt(data.substr(0, CodeSize), data.substr(CodeSize, IvSize), key, data, CodeSize + IvSize, out);
}

int KXCrypt::AES_Decrypt(const std::string& code, const std::string& iv, const std::string& key,
    const std::string& data, size_t offset, std::string& out)
{
    if (offset > data.size() || (data.size() - offset) % BlockSize != 0)
        return ErrorNotWholeBlocks;
    if (iv.size() != IvSize)
        return MBEDTLS_ERR_AES_BAD_INPUT_DATA;
    AesContext aes;
    int result = mbedtls_aes_setkey_dec(aes.Get(), Bytes(key), static_cast<unsigned int>(key.size() * 8));
    if (result != 0)
        return result;
    std::string plain(data.size() - offset, '\0');
    std::string chain = iv;
    result = mbedtls_aes_crypt_cbc(aes.Get(), MBEDTLS_AES_DECRYPT, plain.size(), Bytes(chain),
        Bytes(data) + offset, Bytes(plain));
    if (result != 0)
        return result;
    if (!Pkcs7Padding::Unpad(plain)) {
        mbedtls_platform_zeroize(plain.data(), plain.size());
        out.clear();
        return ErrorCodeMismatch;
    }
    out = std::move(plain);
    return ConstantTimeEquals(HMAC_SHA512(key, out), code) ? 0 : ErrorCodeMismatch;
}

void KXCrypt::WriteEncryptedFile(const std::wstring& path, const std::string& key, const std::string& data,
    EncryptionMethod method, bool overwrite, const std::string& header)
{
    // The whole file is made first, so an unsupported method or a failed
    // encryption leaves no file behind.
    std::string firstLine = std::string(Marker) + " ";
    std::string body;
    if (method == EOSEncryption) {
        const std::string salt = GetRandomData(40, true);
        firstLine += std::string(OsMethod) + " " + salt;
        if (!CUtils::OSMachineEncrypt(data, body, salt + key))
            throw KXException(0, "Failed to encrypt data");
    } else if (method == EDefaultEncryption || method == EAESEncryption) {
        firstLine += std::string(AesMethod) + " " + AesHash;
        const int result = AES_Encrypt(data, key, body);
        if (result != 0)
            throw KXException(result, "Failed to encrypt data");
    } else {
        throw KXException(0, "Encryption method not supported");
    }
    std::string content = firstLine;
    if (!header.empty()) {
        content += ' ';
        content += std::to_string(header.size() + 1);
        content += '\n';
        content += header;
    }
    content += '\n';
    content += body;
    WriteEncryptedContent(path, content, overwrite);
}

std::string KXCrypt::ReadEncryptedFile(const std::wstring& path, const std::string& key, EncryptionResult& result)
{
    std::string content;
    if (!Platform::ReadWholeDocument(NativePath(path), content))
        throw KXException(std::wstring(L"Failed to open file: ") + path);
    result.method = -1;
    result.verification = 2;

    const size_t lineEnd = content.find('\n');
    if (lineEnd == std::string::npos || lineEnd > LongestFirstLine)
        return content;
    const std::string firstLine = content.substr(0, lineEnd);
    const std::vector<std::string> items = SplitAtBlanks(firstLine);
    if (items.empty() || items[0] != Marker)
        return content;

    const auto malformed = [&] {
        return KXException(0, ("Malformed header, missing encryption parameters. " + firstLine).c_str());
    };
    if (items.size() < 3)
        throw malformed();
    size_t headerLength = 0;
    if (items.size() == 4) {
        const std::string& number = items[3];
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), headerLength);
        if (error != std::errc() || end != number.data() + number.size() || headerLength > content.size() - lineEnd - 1)
            throw malformed();
    }
    const std::string body = content.substr(lineEnd + 1 + headerLength);

    std::string out;
    if (items[1] == OsMethod) {
        result.method = EOSEncryption;
        if (!CUtils::OSMachineDecrypt(body, out, items[2] + key))
            throw KXException(0, "Decryption failed");
        return out;
    }
    if (items[1] != AesMethod)
        throw KXException(0, ("Unsupported encryption method: " + items[1]).c_str());
    if (items[2] != AesHash)
        throw KXException(0, ("Unsupported hash method: " + items[2]).c_str());
    result.method = EAESEncryption;
    const int status = AES_Decrypt(body, key, out);
    if (status != 0 && status != ErrorCodeMismatch)
        throw KXException(0, ("Decryption error: " + std::to_string(status)).c_str());
    result.verification = status == 0 ? 1 : 0;
    return out;
}
