#include "support/SignerArchive.h"

#include <mbedtls/aes.h>
#include <mbedtls/md.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/Hex.h"
#include "support/ZipBuilder.h"

namespace korvex::test {

// 32 hex digits make the 16 bytes that the 128-bit key setup in EncryptArchive reads.
const char* const SignerArchiveKeyHex = "00112233445566778899aabbccddeeff";

namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::string SignerArchiveKey()
{
    return FromHex(SignerArchiveKeyHex);
}

std::filesystem::path SignerStandIn()
{
    return KORVEX_TEST_SIGNER_STANDIN;
}

std::string FileSha256Hex(const std::filesystem::path& file)
{
    const std::string bytes = ReadBytes(file);
    // An empty file is answered like an unreadable one, so the digest of zero bytes is not given
    // out.
    if (bytes.empty())
        return {};
    unsigned char digest[32];
    mbedtls_md(mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), reinterpret_cast<const unsigned char*>(bytes.data()),
        bytes.size(), digest);
    return ToHex(std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::vector<RawZipMember> raw;
    for (const auto& [name, data] : members) {
        RawZipMember member;
        member.name = name;
        member.data = data;
        raw.push_back(member);
    }
    return BuildZip(raw);
}

std::string EncryptArchive(const std::string& zip, const std::string& key)
{
    // The padding is 1 to 16 bytes, each holding the padding's length: 20 bytes of zip get 12
    // bytes of value 12, and 32 bytes get a whole extra block of 16.
    const size_t pad = 16 - zip.size() % 16;
    const std::string padded = zip + std::string(pad, static_cast<char>(pad));
    std::string cipher(padded.size(), '\0');
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_enc(&aes, reinterpret_cast<const unsigned char*>(key.data()), 128);
    // ECB encrypts each block by itself, and the padding above leaves no partial block at the end.
    for (size_t offset = 0; offset < padded.size(); offset += 16)
        mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_ENCRYPT, reinterpret_cast<const unsigned char*>(padded.data()) + offset,
            reinterpret_cast<unsigned char*>(cipher.data()) + offset);
    mbedtls_aes_free(&aes);
    return cipher;
}

void WriteSignerArchive(const std::filesystem::path& moduleFolder, const std::string& scriptJson)
{
    const std::string standIn = ReadBytes(SignerStandIn());
    // Stops here, before an archive with an empty signer member can be written.
    if (standIn.empty())
        throw std::runtime_error("the stand-in signer cannot be read: " + SignerStandIn().string());
    const std::string archive = EncryptArchive(
        ZipOf({{"kxsigner_win.exe", standIn}, {"kxsigner_script.json", scriptJson}}), SignerArchiveKey());
    std::ofstream out(moduleFolder / "kxsgnenc.bin", std::ios::binary | std::ios::trunc);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    if (!out)
        throw std::runtime_error("cannot write the signer archive");
}

std::string SignerSettingLines()
{
    return std::string("signer_archive_key=") + SignerArchiveKeyHex + "\r\nnative_signer_sha256="
        + FileSha256Hex(SignerStandIn());
}

} // namespace korvex::test
