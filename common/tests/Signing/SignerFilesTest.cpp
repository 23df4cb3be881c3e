/*
 * Tests the encrypted files that JavaSignerHelper writes for the signer, the private folder they
 * lie in, and the time limit read from the settings. An encrypted file is a 16-byte IV followed by
 * AES-128-CBC blocks with PKCS#7 padding, under a key derived from the file's own path. Two small
 * functions call mbed TLS directly, so that the helper's results are checked against something
 * other than itself. The fixture points the data root at a temporary folder; the helper creates
 * the signing folder in it when first needed, so a test that plants something else there has to do
 * so before it calls the helper.
 */
#include <gtest/gtest.h>

#include <mbedtls/aes.h>

#include <json/reader.h>
#include <json/value.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

#include "Library/utils.h"
#include "Platform/PrivateFiles.h"
#include "Signing/JavaSignerHelper.h"
#include "Signing/SignerSettings.h"
#include "Signing/SigningTestSupport.h"
#include "support/Hex.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using korvex::test::FromHex;
using korvex::test::ToHex;

namespace {

// AES-128-CBC by mbed TLS directly, without removing any padding.
std::string CbcDecrypt(const std::string& file, const std::string& key)
{
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    // The length is in bits, so the key must hold at least 16 bytes; mbed TLS reads them through
    // the bare pointer.
    mbedtls_aes_setkey_dec(&aes, reinterpret_cast<const unsigned char*>(key.data()), 128);
    // mbed TLS overwrites the IV while it works, so it needs a copy that it may change.
    std::string iv = file.substr(0, 16);
    // The text must be at least 16 bytes long, or this subtraction wraps around; the caller checks
    // the size first.
    std::string plain(file.size() - 16, '\0');
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_DECRYPT, plain.size(), reinterpret_cast<unsigned char*>(iv.data()),
        reinterpret_cast<const unsigned char*>(file.data()) + 16, reinterpret_cast<unsigned char*>(plain.data()));
    mbedtls_aes_free(&aes);
    return plain;
}

// Adds no padding, so the caller passes whole blocks of 16 bytes and can give them any ending,
// including one the helper has to refuse. The result has the layout of the helper's files, the IV
// first.
std::string CbcEncrypt(const std::string& iv, const std::string& blocks, const std::string& key)
{
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_enc(&aes, reinterpret_cast<const unsigned char*>(key.data()), 128);
    // The call changes its IV argument, and the original is still needed for the result.
    std::string chain = iv;
    std::string cipher(blocks.size(), '\0');
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_ENCRYPT, blocks.size(), reinterpret_cast<unsigned char*>(chain.data()),
        reinterpret_cast<const unsigned char*>(blocks.data()), reinterpret_cast<unsigned char*>(cipher.data()));
    mbedtls_aes_free(&aes);
    return iv + cipher;
}

// Gives the text of a runtime_error. Without an error it gives a fixed text, so that the
// comparison fails with a readable message; other exceptions pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no error)";
}

class SignerFilesTest : public testing::Test {
protected:
    std::wstring PathIn(const std::string& name) { return korvex::test::WidePath(m_folder / name); }
    fs::path SigningFolder() const
    {
        return std::filesystem::path(CUtils::WstringToStringUTF8(CUtils::GetTempPathKX())) / ("signing-" + std::to_string(geteuid()));
    }

    // Members are built in this order: the data root must exist before the environment names it,
    // and both must be in place before the configuration and the helper. They are destroyed in
    // reverse.
    korvex::test::TempDir m_dataRoot{"korvex-signer-data"};
    korvex::test::ScopedEnvironment m_root{"KORVEX_PROGRAMDATA", m_dataRoot.Path().string()};
    korvex::test::ScopedConfigFile m_config{"consoleLog=2"};
    korvex::test::TempDir m_folder{"korvex-signer-files"};
    JavaSignerHelper m_helper;
};

TEST_F(SignerFilesTest, ThirtyTwoBytesOfTextGiveSixtyFourBytesAndEveryWriteANewIv)
{
    const std::string text(32, 'j');
    const std::wstring path = PathIn("settings.bin");
    m_helper.EncryptContentToFile(text, path);
    const std::string first = korvex::test::ReadFile(m_folder / "settings.bin");
    // 16 bytes of IV, 32 of text and 16 of padding. A text that already fills its blocks gets a
    // whole block more, or its last bytes could be mistaken for padding.
    ASSERT_EQ(first.size(), 64u);
    const std::string plain = CbcDecrypt(first, m_helper.DeriveKey(CUtils::WstringToStringUTF8(path)));
    EXPECT_EQ(plain, text + std::string(16, '\x10'));
    EXPECT_EQ(m_helper.DecryptFileToString(path), text);

    m_helper.EncryptContentToFile(text, path);
    const std::string second = korvex::test::ReadFile(m_folder / "settings.bin");
    // Text, path and key are the same as before, so the first 16 bytes show that the IV is drawn
    // anew.
    EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
    EXPECT_EQ(m_helper.DecryptFileToString(path), text);
}

TEST_F(SignerFilesTest, AFileOnlyOpensUnderItsOwnPath)
{
    const std::string text = R"({"tsapassword": "secret"})";
    m_helper.EncryptContentToFile(text, PathIn("a.bin"));
    fs::copy_file(m_folder / "a.bin", m_folder / "b.bin");
    // The key for b.bin comes from another path, so the blocks decrypt to noise. Most noise fails
    // the padding check, but about one time in 256 it happens to end in a valid pad such as 01, so
    // a wrong text without an error has to be accepted too.
    try {
        EXPECT_NE(m_helper.DecryptFileToString(PathIn("b.bin")), text);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid PKCS#7 padding");
    }
}

TEST_F(SignerFilesTest, DamagedCipherTextsAreRefused)
{
    const std::string key(16, 'k');
    const std::string iv(16, 'i');
    struct Case {
        const char* why;
        std::string cipherText;
        const char* error;
    };
    // A pad count must lie between 1 and 16, and that many last bytes must all hold it. In 03 02
    // 03 the count is 3 but the middle byte differs. The zero is added as a character, because the
    // literal "\0" would add nothing.
    const Case cases[] = {
        {"10 bytes", std::string(10, 'x'), "CipherText is too small to contain an IV"},
        {"an IV and nothing else", iv, "Invalid PKCS#7 padding"},
        {"a partial last block", iv + std::string(20, 'x'), "Invalid PKCS#7 padding"},
        {"a changed pad byte", CbcEncrypt(iv, std::string(13, 'a') + "\x03\x02\x03", key), "Invalid PKCS#7 padding"},
        {"a pad count of 0", CbcEncrypt(iv, std::string(15, 'a') + '\0', key), "Invalid PKCS#7 padding"},
        {"a pad count of 17", CbcEncrypt(iv, std::string(15, 'a') + "\x11", key), "Invalid PKCS#7 padding"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { m_helper.AesDecrypt(c.cipherText, key); }), c.error) << c.why;
    // This cipher text is well formed, so the 15-byte key is the reason for the failure.
    EXPECT_EQ(ErrorOf([&] { m_helper.AesDecrypt(CbcEncrypt(iv, std::string(16, '\x10'), key), std::string(15, 'k')); }),
        "Failed to set AES decryption key");
    // The counterpart to the changed pad byte: with 03 03 03 the same 13 letters come back, so the
    // refusals above are due to the padding and not to how the blocks were built.
    EXPECT_EQ(m_helper.AesDecrypt(CbcEncrypt(iv, std::string(13, 'a') + "\x03\x03\x03", key), key), std::string(13, 'a'));
    EXPECT_EQ(ErrorOf([&] { m_helper.AesEncrypt("x", std::string(8, 'k')); }), "Failed to set AES encryption key");
}

TEST_F(SignerFilesTest, DeriveKeyMatchesIndependentlyComputedVectors)
{
    // SHA-256 of the text and the pepper's low bytes, 378 more times SHA-256, the
    // first 16 bytes (computed with Python's hashlib).
    EXPECT_EQ(ToHex(m_helper.DeriveKey("/data/Korvex/Temp/signing-1000/tempfile_42_AbCdEfGh.tmp")),
        "d309048161e51e33da583e61d6f275d8");
    // Set after the first vector, which is computed without this setting; it then holds to the end
    // of the test.
    korvex::test::ScopedConfigFile pepper("signer_pepper=Pepper012345678");
    EXPECT_EQ(ToHex(m_helper.DeriveKey("C:\\Temp\\Příliš.tmp")), "1a9fe8558ae10637f10c4db5ea10c18f");
}

TEST_F(SignerFilesTest, TheConfigurationFileIsPrivateAndHoldsTheAccount)
{
    const std::wstring path = m_helper.CreateAndEncryptConfig("https://tsa.example/", "user", "pa ss\"word", 12, "S3cr3t");
    const fs::path file = CUtils::WstringToStringUTF8(path);
    EXPECT_EQ(file.parent_path(), SigningFolder());
    const std::string name = file.filename().string();
    const std::string prefix = "tempfile_" + std::to_string(getpid()) + "_";
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    // Eight characters stand between the prefix and the four of ".tmp".
    EXPECT_EQ(name.size(), prefix.size() + 8 + 4);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    // The mask keeps the set-ID and sticky bits as well, so the file must be exactly 0600 and the
    // folder below exactly 0700.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(SigningFolder()).permissions() & fs::perms::all, fs::perms::owner_all);

    const std::string text = m_helper.DecryptFileToString(path);
    // The text is indented JSON: a member starts on a new line after a tab.
    EXPECT_NE(text.find("\n\t\""), std::string::npos) << text;
    Json::Value config;
    ASSERT_TRUE(Json::Reader().parse(text, config));
    EXPECT_EQ(config["tsaurl"], "https://tsa.example/");
    EXPECT_EQ(config["tsausername"], "user");
    EXPECT_EQ(config["tsapassword"], "pa ss\"word");
    EXPECT_EQ(config["remaining_stamps"], 12);
    EXPECT_EQ(config["sharedsecret"], "S3cr3t");
    EXPECT_EQ(config.size(), 5u);

    const std::wstring another = m_helper.CreateAndEncryptConfig("", "", "", 0, "S3cr3t");
    EXPECT_NE(another, path);
    for (const std::wstring& line : korvex::test::LoggedLines()) {
        // The search stops before the quotation mark, so it would also find the password in
        // escaped form.
        EXPECT_EQ(line.find(L"pa ss"), std::wstring::npos) << CUtils::WstringToStringUTF8(line);
        EXPECT_EQ(line.find(L"S3cr3t"), std::wstring::npos) << CUtils::WstringToStringUTF8(line);
    }
}

TEST_F(SignerFilesTest, ARunFolderIsNewAndPrivate)
{
    const fs::path first = CUtils::WstringToStringUTF8(m_helper.GenerateTempDirname());
    const fs::path second = CUtils::WstringToStringUTF8(m_helper.GenerateTempDirname());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), SigningFolder());
    EXPECT_EQ(first.filename().string().size(), 5u);
    // The folder already exists when its name is returned, and nobody but the owner can enter it.
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(SignerFilesTest, AFolderThatIsNotPrivateIsRefused)
{
    // Just the parent is created, so that each case can put its own object where the signing
    // folder belongs.
    fs::create_directories(SigningFolder().parent_path());
    korvex::test::TempDir elsewhere{"korvex-signer-elsewhere"};
    struct Case {
        const char* why;
        std::function<void()> plant;
        const char* problem;
    };
    const Case cases[] = {
        {"a link to another folder", [&] { fs::create_directory_symlink(elsewhere.Path(), SigningFolder()); }, "is a link"},
        {"a folder open to others",
            [&] {
                fs::create_directory(SigningFolder());
                fs::permissions(SigningFolder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
            },
            "is open to other users"},
        {"a file", [&] { korvex::test::WriteFile(SigningFolder(), "x"); }, "is not a folder"},
        {"another user's folder",
            [&] {
                fs::create_directory(SigningFolder());
                // The mode is the right one, which leaves the owner as the sole reason for the
                // refusal.
                fs::permissions(SigningFolder(), fs::perms::owner_all);
                // Giving a folder away normally needs root. If it fails, the folder is removed,
                // and the loop below takes its absence as the sign to skip the case. The group -1
                // means unchanged.
                if (chown(SigningFolder().c_str(), geteuid() + 1, static_cast<gid_t>(-1)) != 0)
                    fs::remove(SigningFolder());
            },
            "belongs to another user"},
    };
    for (const Case& c : cases) {
        c.plant();
        // symlink_status looks at the link itself, not at the folder it leads to.
        if (!fs::exists(fs::symlink_status(SigningFolder()))) {
            std::cout << "skipped (cannot give a folder to another user): " << c.why << "\n";
            continue;
        }
        const std::string expected =
            "Signing folder refused: " + SigningFolder().string() + " " + c.problem;
        EXPECT_EQ(ErrorOf([&] { m_helper.CreateAndEncryptConfig("u", "n", "p", 1, "s"); }), expected) << c.why;
        EXPECT_EQ(ErrorOf([&] { m_helper.GenerateTempDirname(); }), expected) << c.why;
        // For the link this shows that nothing was written through it into the other folder.
        EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << c.why;
        // Makes room for the next case. For a link it removes the link and not its target, and it
        // throws if a folder is not empty, so it also shows that the refused calls left nothing
        // behind.
        fs::remove(SigningFolder());
    }
}

TEST(SignerSettings, ASignerRunsAnHourAtMostUnlessTheSettingSaysOtherwise)
{
    struct Case {
        const char* lines;
        int timeoutSeconds;
    };
    // Zero and negative values fall back to 3600 seconds, while 86400 is taken as it is, so the
    // hour is a default and not an upper limit.
    const Case cases[] = {
        {"", 3600},
        {"signer_timeout_seconds=0", 3600},
        {"signer_timeout_seconds=-5", 3600},
        {"signer_timeout_seconds=5", 5},
        {"signer_timeout_seconds=86400", 86400},
    };
    for (const Case& c : cases) {
        korvex::test::ScopedConfigFile config(c.lines);
        EXPECT_EQ(SignerSettings::Read().timeoutSeconds, c.timeoutSeconds) << c.lines;
    }
}

} // namespace
