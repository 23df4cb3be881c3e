/*
 * Covers the KXCrypt helpers from random data, digests and key derivation up to the AES envelope
 * and the encrypted files. An envelope is a 64-byte HMAC-SHA-512 of the plain text, a 16-byte IV
 * and the padded cipher text. A file starts with a text line naming the method, optionally
 * followed by a readable header, and then the encrypted body. Envelope calls report failure by
 * number, whereas the file functions and key derivation throw KXException, whose text the tests
 * compare.
 */
#include <gtest/gtest.h>

#include <mbedtls/aes.h>

#include <filesystem>
#include <set>
#include <string>

#include "Crypto/KXCrypt.h"
#include "Diagnostics/exceptions.h"
#include "support/Hex.h"
#include "support/TempDir.h"

using korvex::test::FromHex;
using korvex::test::ToHex;

namespace {

// 32 bytes, a valid AES-256 key; the envelope tests use the same key for the cipher and for the
// code.
const std::string Key = std::string(32, '\x11');

// Turns the outcome of an action into text that one EXPECT_EQ can compare. A missing exception
// gives "no exception" and so fails the comparison, while an exception of another type passes
// through to the test framework.
template <class Action>
std::string ThrownText(Action action)
{
    try {
        action();
    } catch (const KXException& e) {
        return e.what();
    }
    return "no exception";
}

} // namespace

TEST(KXCrypt, RandomDataAndText)
{
    std::string out;
    EXPECT_EQ(KXCrypt::GetRandomData(out, 100, false), 0);
    EXPECT_EQ(out.size(), 100u);
    EXPECT_NE(out, KXCrypt::GetRandomData(100, false));
    const std::string text = KXCrypt::GetRandomData(2000, true);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
        std::string::npos);
    std::set<char> letters(text.begin(), text.end());
    // Text mode draws from 62 characters. With 2000 draws nearly all of them should turn up, so a
    // set of 50 or fewer points to a generator that leaves out part of the alphabet.
    EXPECT_GT(letters.size(), 50u);
    EXPECT_EQ(KXCrypt::GetRandomData(0, true), "");
}

TEST(KXCrypt, DigestsAndKeyedDigest)
{
    EXPECT_EQ(ToHex(KXCrypt::SHA1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ToHex(KXCrypt::SHA512("abc")).substr(0, 16), "ddaf35a193617aba");
    EXPECT_EQ(KXCrypt::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(ToHex(KXCrypt::HMAC_SHA512("Jefe", "what do ya want for nothing?")).substr(0, 32),
        "164b7a7bfcf819e2e395fbe73b56e0a3");
}

TEST(KXCrypt, HkdfIsRandomisedAndSized)
{
    // The length is given in bits and must fill whole bytes: 12 is refused, 1024 gives 128 bytes.
    EXPECT_EQ(ThrownText([] { KXCrypt::HKDF("key", 12); }), "Bits must be multiply of 8");
    EXPECT_EQ(KXCrypt::HKDF("key", 1024).size(), 128u);
    EXPECT_EQ(KXCrypt::HKDF("key", 256).size(), 32u);
    // The same key gives a new result on each of these calls, so a caller that needs the derived
    // value later has to keep it.
    EXPECT_NE(KXCrypt::HKDF("key", 256), KXCrypt::HKDF("key", 256));
}

TEST(KXCrypt, Pbkdf2Vectors)
{
    EXPECT_EQ(ToHex(KXCrypt::DeriveKey_PBKDF2_HMAC_SHA1("password", "salt", 1, 20)),
        "0c60c80f961f0e71f3a9b524af6012062fe037a6");
    EXPECT_EQ(ToHex(KXCrypt::DeriveKey_PBKDF2_HMAC_SHA1("password", "salt", 4096, 20)),
        "4b007901b765489abead49d926f721d065a429c1");
    EXPECT_EQ(ToHex(KXCrypt::DeriveKey_PBKDF2_HMAC_SHA256("password", "salt", 1, 32)),
        "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    // 40 bytes are more than one 32-byte SHA-256 output, so this case also covers joining a second
    // block and cutting it to 8 bytes.
    EXPECT_EQ(ToHex(KXCrypt::DeriveKey_PBKDF2_HMAC_SHA256(
                  "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40)),
        "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
    // Zero iterations are refused with an exception instead of yielding a key.
    EXPECT_EQ(ThrownText([] { KXCrypt::DeriveKey_PBKDF2_HMAC_SHA1("p", "s", 0, 20); }), "PBKDF failed");
}

TEST(KXCrypt, EnvelopeSizesAndRoundTrips)
{
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 1000u}) {
        SCOPED_TRACE(length);
        const std::string plain(length, 'p');
        std::string envelope;
        ASSERT_EQ(KXCrypt::AES_Encrypt(plain, Key, envelope), 0);
        // Code and IV take 80 bytes, and padding always adds 1 to 16 bytes. So 15 bytes of text
        // give 96 in total, 16 give 112 and 1000 give 80 + 63 * 16 = 1088.
        EXPECT_EQ(envelope.size(), 80 + (length / 16 + 1) * 16);
        EXPECT_EQ(envelope.substr(0, 64), KXCrypt::HMAC_SHA512(Key, plain));
        // The old content must be replaced even when the decrypted text is empty.
        std::string out = "stale";
        EXPECT_EQ(KXCrypt::AES_Decrypt(envelope, Key, out), 0);
        EXPECT_EQ(out, plain);
    }
    std::string empty, sixteen;
    KXCrypt::AES_Encrypt("", Key, empty);
    KXCrypt::AES_Encrypt(std::string(16, 'x'), Key, sixteen);
    EXPECT_EQ(empty.size(), 96u);
    EXPECT_EQ(sixteen.size(), 112u);
    // A fresh IV every time.
    std::string again;
    KXCrypt::AES_Encrypt("", Key, again);
    // Just bytes 64 to 79 are compared, because the code before them is the same for the same key
    // and text.
    EXPECT_NE(again.substr(64, 16), empty.substr(64, 16));
}

TEST(KXCrypt, EnvelopeErrors)
{
    std::string envelope;
    ASSERT_EQ(KXCrypt::AES_Encrypt("some secret text", Key, envelope), 0);
    std::string out;
    struct Case {
        const char* name;
        std::string data;
        std::string key;
        int result;
    };
    // Byte 90 lies in the cipher text, which starts at 80, and byte 3 lies in the code.
    std::string changedCipher = envelope;
    changedCipher[90] ^= 1;
    std::string changedCode = envelope;
    changedCode[3] ^= 1;
    // The sizes are checked first: 95 bytes are below the smallest envelope of 96, and an appended
    // byte leaves 33 after code and IV, which is not a whole number of blocks. A wrong key and
    // changed bytes share the result 1446, so a caller cannot tell them apart. A key of bad length
    // passes on the mbedtls error.
    const Case cases[] = {
        {"95 bytes", envelope.substr(0, 95), Key, 1546},
        {"97 bytes", envelope + "x", Key, 445646},
        {"wrong key", envelope, std::string(32, '\x12'), 1446},
        {"changed cipher text", changedCipher, Key, 1446},
        {"changed code", changedCode, Key, 1446},
        {"bad key length", envelope, "short", MBEDTLS_ERR_AES_INVALID_KEY_LENGTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KXCrypt::AES_Decrypt(c.data, c.key, out), c.result);
    }
    std::string ignored;
    EXPECT_EQ(KXCrypt::AES_Encrypt("x", "short", ignored), MBEDTLS_ERR_AES_INVALID_KEY_LENGTH);
}

// Bad padding under the right key: the code covers the plain text, the padding
// is checked before it and fails the same way.
TEST(KXCrypt, EnvelopeRejectsBadPadding)
{
    std::string envelope;
    ASSERT_EQ(KXCrypt::AES_Encrypt(std::string(16, 'a'), Key, envelope), 0);
    // Flipping a byte of the second-to-last block flips the same byte of the last
    // plain block: the padding byte 0x10 becomes 0x11.
    envelope[envelope.size() - 32 + 15] ^= 0x01;
    std::string out = "stale";
    EXPECT_EQ(KXCrypt::AES_Decrypt(envelope, Key, out), 1446);
    // Failure empties the output, so no partly decrypted text reaches the caller.
    EXPECT_EQ(out, "");
}

TEST(KXCrypt, EncryptedFilesWithAndWithoutHeader)
{
    korvex::test::TempDir dir;
    for (KXCrypt::EncryptionMethod method : {KXCrypt::EDefaultEncryption, KXCrypt::EAESEncryption, KXCrypt::EOSEncryption}) {
        for (const std::string header : {"", "0123456789"}) {
            SCOPED_TRACE(std::to_string(method) + " [" + header + "]");
            const auto path = dir / "secret.enc";
            // All six rounds write to the same path, which works because overwriting is allowed
            // here.
            KXCrypt::WriteEncryptedFile(path.wstring(), Key, "the data\nwith lines", method, true, header);
            const std::string raw = korvex::test::ReadFile(path);
            const std::string firstLine = raw.substr(0, raw.find('\n'));
            if (method == KXCrypt::EOSEncryption) {
                EXPECT_EQ(firstLine.substr(0, 7), "ENC OS ");
                // The OS line holds the 7 characters of "ENC OS ", 40 of salt and, with a header,
                // 3 more for " 11".
                EXPECT_EQ(firstLine.size(), 7 + 40 + (header.empty() ? 0 : 3));
            } else {
                EXPECT_EQ(firstLine.substr(0, 22), "ENC AES256 HMAC_SHA256");
            }
            if (!header.empty()) {
                // The number is the length of the header with its line break: 10 + 1 = 11. The
                // reader needs it to find where the encrypted body starts.
                EXPECT_EQ(firstLine.substr(firstLine.size() - 3), " 11");
                EXPECT_EQ(raw.substr(firstLine.size() + 1, 11), header + "\n");
            }
            KXCrypt::EncryptionResult result;
            EXPECT_EQ(KXCrypt::ReadEncryptedFile(path.wstring(), Key, result), "the data\nwith lines");
            // Method 1 is OS protection and 2 is AES, also for the default method. Verification 1
            // means that the code matched; 2 is reported for OS files, whose first line names no
            // code.
            EXPECT_EQ(result.method, method == KXCrypt::EOSEncryption ? 1 : 2);
            EXPECT_EQ(result.verification, method == KXCrypt::EOSEncryption ? 2 : 1);
        }
    }
}

TEST(KXCrypt, EncryptedFileFailures)
{
    korvex::test::TempDir dir;
    const auto path = dir / "f.enc";
    KXCrypt::EncryptionResult result;

    // Not encrypted: returned unchanged.
    korvex::test::WriteFile(path, std::string(65, 'x') + "\nENC AES256 HMAC_SHA256\n");
    // The whole file comes back, 65 + 1 + 23 = 89 bytes: an encryption line counts just at the
    // very start, not on the second line.
    EXPECT_EQ(KXCrypt::ReadEncryptedFile(path.wstring(), "k", result).size(), 89u);
    EXPECT_EQ(result.method, -1);
    EXPECT_EQ(result.verification, 2);
    korvex::test::WriteFile(path, "ENCRYPTED? no\nbody");
    EXPECT_EQ(KXCrypt::ReadEncryptedFile(path.wstring(), "k", result), "ENCRYPTED? no\nbody");

    // A wrong key gives the data unverified.
    KXCrypt::WriteEncryptedFile(path.wstring(), Key, "data", KXCrypt::EAESEncryption, true, "");
    KXCrypt::ReadEncryptedFile(path.wstring(), std::string(32, 'w'), result);
    EXPECT_EQ(result.method, 2);
    // Nothing is thrown for a wrong key, so a caller has to look at the verification value before
    // using the returned data.
    EXPECT_EQ(result.verification, 0);

    // The length field must be a number that fits the content: 999 exceeds the 4 bytes of "body".
    // The "short" body is reported as 1546 although "k" is no valid AES key, so the size is
    // checked before the key.
    const std::pair<std::string, std::string> broken[] = {
        {"ENC AES256\nbody", "Malformed header, missing encryption parameters. ENC AES256"},
        {"ENC DES3 HMAC_SHA256\nbody", "Unsupported encryption method: DES3"},
        {"ENC AES256 MD5\nbody", "Unsupported hash method: MD5"},
        {"ENC AES256 HMAC_SHA256\nshort", "Decryption error: 1546"},
        {"ENC AES256 HMAC_SHA256 999\nbody", "Malformed header, missing encryption parameters. ENC AES256 HMAC_SHA256 999"},
        {"ENC AES256 HMAC_SHA256 x1\nbody", "Malformed header, missing encryption parameters. ENC AES256 HMAC_SHA256 x1"},
        {"ENC OS salt\nnot a protected blob", "Decryption failed"},
    };
    for (const auto& [content, text] : broken) {
        korvex::test::WriteFile(path, content);
        EXPECT_EQ(ThrownText([&] { KXCrypt::ReadEncryptedFile(path.wstring(), "k", result); }), text) << content;
    }
    EXPECT_EQ(ThrownText([&] { KXCrypt::ReadEncryptedFile((dir / "none").wstring(), "k", result); }),
        "Failed to open file: " + (dir / "none").string());

    // Without overwrite an existing file stays as it was.
    korvex::test::WriteFile(path, "keep me");
    EXPECT_EQ(ThrownText([&] {
        KXCrypt::WriteEncryptedFile(path.wstring(), Key, "d", KXCrypt::EAESEncryption, false, "");
    }),
        "Failed to open file for write: " + path.string());
    EXPECT_EQ(korvex::test::ReadFile(path), "keep me");
    // An unsupported method writes nothing.
    EXPECT_EQ(ThrownText([&] {
        // Overwriting is allowed in this call, so the old content survives only if the method is
        // checked before the file is opened.
        KXCrypt::WriteEncryptedFile(path.wstring(), "k", "d", static_cast<KXCrypt::EncryptionMethod>(3), true, "");
    }),
        "Encryption method not supported");
    EXPECT_EQ(korvex::test::ReadFile(path), "keep me");
    EXPECT_EQ(ThrownText([&] {
        KXCrypt::WriteEncryptedFile((dir / "no/such/folder").wstring(), Key, "d", KXCrypt::EAESEncryption, true, "");
    }),
        "Failed to open file for write: " + (dir / "no/such/folder").string());
    // Nothing but the written file is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    // The single entry is f.enc: the failed writes created neither a temporary file nor the absent
    // folders.
    EXPECT_EQ(entries, 1u);
}
