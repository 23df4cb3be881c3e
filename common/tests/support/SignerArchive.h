#pragma once
// The signer archive as the maker's build makes it, built by the tests: a zip
// holding the stand-in signer "kxsigner_win.exe" and its script, padded by PKCS#7
// and encrypted with AES-128-ECB under a test key; and what the library's settings
// must say to accept it. Independent of the library's own cipher code.
#include <filesystem>
#include <string>
#include <vector>

namespace korvex::test {

// The test key, as the setting signer_archive_key spells it, and as bytes.
extern const char* const SignerArchiveKeyHex;
std::string SignerArchiveKey();

// The stand-in signer built with the tests.
std::filesystem::path SignerStandIn();
// Lower-case hex SHA-256 of a file (empty when it cannot be read).
std::string FileSha256Hex(const std::filesystem::path& file);

// A zip of the named members, stored uncompressed.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& members);
// PKCS#7 padding and AES-128-ECB under the 16-byte key.
std::string EncryptArchive(const std::string& zip, const std::string& key);
// Writes "kxsgnenc.bin" into the module folder: the stand-in and the script
// ("kxsigner_script.json") under the test key.
void WriteSignerArchive(const std::filesystem::path& moduleFolder, const std::string& scriptJson);

// The settings lines that accept that archive: its key and the stand-in's digest.
std::string SignerSettingLines();

} // namespace korvex::test
