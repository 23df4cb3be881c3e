/*
 * Checks that protected data can be read back with the right key and entropy, and with nothing
 * else. Two protectors with different user ids share one key folder in a temporary directory, so
 * user keys differ between them while the machine key is common. Key files come into being on the
 * first Protect of a scope, which is why some tests protect something before they look at a key
 * file or compare users.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Platform/DataProtection.h"
#include "support/TempDir.h"

using Platform::DataProtectionScope;
using Platform::DataProtector;

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

} // namespace

class DataProtectionTest : public testing::Test {
protected:
    // Declared before the protectors because their initializers use its path, and members are
    // initialized in this order.
    korvex::test::TempDir dir{"korvex-dpapi"};
    DataProtector alice{(dir / "keys").string(), "1001"};
    DataProtector bob{(dir / "keys").string(), "1002"};
};

TEST_F(DataProtectionTest, RoundTripsAndCreatesKeyFilesOnFirstUse)
{
    for (DataProtectionScope scope : {DataProtectionScope::User, DataProtectionScope::Machine}) {
        SCOPED_TRACE(static_cast<int>(scope));
        for (const std::string& plain : {std::string(), std::string("secret"), std::string(5000, '\0')}) {
            // The stale text shows that a success overwrites the output, even when the plain text
            // is empty.
            std::string blob, out = "stale";
            ASSERT_TRUE(alice.Protect(plain, "entropy", scope, blob));
            // The blob is 30 bytes longer than its text: "secret" gives 2 + 12 + 6 + 16 = 36.
            EXPECT_EQ(blob.size(), 2 + 12 + plain.size() + 16);
            EXPECT_EQ(blob[0], 1);
            EXPECT_EQ(blob[1], static_cast<char>(scope));
            EXPECT_TRUE(alice.Unprotect(blob, "entropy", out));
            EXPECT_EQ(out, plain);
        }
    }
    // The user key is readable by its owner alone; the machine key is readable by everyone, as
    // other users need it for machine blobs.
    EXPECT_EQ(ModeOf(alice.KeyFile(DataProtectionScope::User)), 0600u);
    EXPECT_EQ(ModeOf((dir / "keys/Users/1001").string()), 0700u);
    EXPECT_EQ(ModeOf(alice.KeyFile(DataProtectionScope::Machine)), 0644u);
    EXPECT_EQ(korvex::test::ReadFile(alice.KeyFile(DataProtectionScope::User)).size(), 32u);
}

TEST_F(DataProtectionTest, UserScopeIsBoundToTheUserMachineScopeIsShared)
{
    std::string userBlob, machineBlob, out;
    ASSERT_TRUE(alice.Protect("mine", "", DataProtectionScope::User, userBlob));
    ASSERT_TRUE(alice.Protect("ours", "", DataProtectionScope::Machine, machineBlob));
    EXPECT_FALSE(bob.Unprotect(userBlob, "", out)); // bob has no user key yet
    std::string bobsBlob;
    // Gives bob a key of his own, so the next refusal comes from a different key and not from a
    // missing one.
    ASSERT_TRUE(bob.Protect("bob", "", DataProtectionScope::User, bobsBlob));
    EXPECT_FALSE(bob.Unprotect(userBlob, "", out)); // bob's key is another key
    EXPECT_FALSE(alice.Unprotect(bobsBlob, "", out));
    EXPECT_TRUE(bob.Unprotect(machineBlob, "", out));
    EXPECT_EQ(out, "ours");
}

TEST_F(DataProtectionTest, WrongEntropyAndChangedBytesFail)
{
    std::string blob, out = "untouched";
    ASSERT_TRUE(alice.Protect("payload", "salt+key", DataProtectionScope::Machine, blob));
    EXPECT_FALSE(alice.Unprotect(blob, "salt+kez", out));
    EXPECT_FALSE(alice.Unprotect(blob, "", out));
    // Flips one bit in each byte in turn, so the two leading bytes are covered as well as the
    // rest.
    for (size_t i = 0; i < blob.size(); ++i) {
        std::string changed = blob;
        changed[i] ^= 0x01;
        EXPECT_FALSE(alice.Unprotect(changed, "salt+key", out)) << "byte " << i;
    }
    // 29 bytes is one less than the blob of an empty text, the shortest there can be.
    EXPECT_FALSE(alice.Unprotect(blob.substr(0, 29), "salt+key", out));
    EXPECT_FALSE(alice.Unprotect(blob + "x", "salt+key", out));
    EXPECT_EQ(out, "untouched");
}

TEST_F(DataProtectionTest, ADamagedKeyFileIsNeitherUsedNorReplaced)
{
    std::string blob, out;
    ASSERT_TRUE(alice.Protect("payload", "", DataProtectionScope::User, blob));
    const std::string keyFile = alice.KeyFile(DataProtectionScope::User);
    korvex::test::WriteFile(keyFile, "short");
    EXPECT_FALSE(alice.Unprotect(blob, "", out));
    EXPECT_FALSE(alice.Protect("more", "", DataProtectionScope::User, blob));
    // The damaged file must stay: a new key in its place could not open blobs made with the old
    // one.
    EXPECT_EQ(korvex::test::ReadFile(keyFile), "short");
}

TEST(DataProtection, TheCurrentUsersKeysLieUnderTheDataRoot)
{
    const DataProtector current = DataProtector::ForCurrentUser();
    const std::string root = std::getenv("KORVEX_PROGRAMDATA");
    EXPECT_EQ(current.KeyFile(DataProtectionScope::Machine), root + "/Korvex/DataProtection/machine.key");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the user's id open.
    EXPECT_EQ(current.KeyFile(DataProtectionScope::User).rfind(root + "/Korvex/DataProtection/Users/", 0), 0u);
}
