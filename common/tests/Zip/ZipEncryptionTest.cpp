// WinZip AES members: written and read through the security provider with an
// authentication cache, the default password without one, wrong passwords,
// damaged data and codes, and archives of 7-Zip with AES-128, -192 and -256.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Zip/ZipFile.h"
#include "Zip/ZipFileMemberOutputStream.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/ZipBuilder.h"
#include "support/ZipReading.h"
#include "support/ZipScriptedCache.h"

namespace {

using namespace korvex::test;
using namespace ZipErrors;

// Fills a string from a linear congruential generator seeded with the size, so equal sizes give
// equal bytes and a test can call it again for the expected data. The top byte is taken because
// the low bits of such a generator repeat quickly. For size 1 the state becomes 1664525 +
// 1013904223 = 1015568748, whose top byte is 60, '<'.
std::string Pattern(size_t size)
{
    std::string bytes;
    uint32_t state = static_cast<uint32_t>(size);
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

class ZipEncryptionTest : public ::testing::Test {
protected:
    std::filesystem::path ArchivePath(const std::string& name = "aes.zip") const { return m_folder / name; }
    std::wstring Archive(const std::string& name = "aes.zip") const { return WidePath(ArchivePath(name)); }

    // Creates the archive and streams each member into it under the cache's password. The ASSERT
    // at the end needs a void function and leaves only this helper, so a caller runs on after a
    // failed Close.
    void WriteEncrypted(MZipAuthentizationCache& cache, const std::vector<std::pair<std::wstring, std::string>>& members)
    {
        ZipFile archive(Archive(), &cache, true, false, false);
        for (const auto& [name, data] : members) {
            // Null data makes AddFile hand back a stream for the contents. Each stream is finished
            // before the next member is added and before Close.
            RefPtr<OutputStream> stream = archive.AddFile(name, nullptr, nullptr);
            stream->Write(data.data(), data.size());
            static_cast<ZipFileMemberOutputStream&>(*stream).Finish();
        }
        ASSERT_EQ(archive.Close(), 0);
    }

    TempDir m_folder{"korvex-zip-aes"};
};

TEST_F(ZipEncryptionTest, MembersRoundTripAndPeersAgree)
{
    ScriptedCache cache;
    std::vector<std::pair<std::wstring, std::string>> members;
    std::vector<std::wstring> names;
    // The sizes sit on and beside the 16-byte AES block and 8192, with the empty member and one of
    // many blocks at the ends.
    for (size_t size : {0, 1, 15, 16, 17, 8191, 8192, 8193, 100000}) {
        names.push_back(L"dir/m" + std::to_wstring(size));
        members.emplace_back(names.back(), Pattern(size));
    }
    WriteEncrypted(cache, members);
    std::string output;
    EXPECT_EQ(RunTool({"7z", "t", "-psecret", ArchivePath().string()}, &output), 0) << output;
    // The wrong password must fail as well, otherwise the success above could also come from
    // members that were never encrypted.
    EXPECT_NE(RunTool({"7z", "t", "-pwrong", ArchivePath().string()}, &output), 0) << output;

    ScriptedCache reading;
    ZipFile archive(Archive(), &reading, false, false, false);
    for (const auto& [name, data] : members)
        EXPECT_EQ(ReadMember(archive, name), data) << data.size();
    // The reading cache hears of an accepted password once for each member, in reading order, and
    // the empty member counts too.
    EXPECT_EQ(reading.accepted, names);
    TZipFileIteratorEntry item;
    TZipFileEntryIterator iterator = archive.IterateEntries(L"", 1);
    ASSERT_TRUE(iterator.NextEntry(item));
    // Masking leaves this one bit to be compared, so other attributes of the first entry don't
    // matter.
    EXPECT_EQ(item.attributes & 0x4000, 0x4000u);
}

TEST_F(ZipEncryptionTest, WrongPasswordsEndWithTheirCodes)
{
    ScriptedCache writer;
    WriteEncrypted(writer, {{L"m.txt", "guarded"}});
    // Each answer pairs a result code with a password. As the cases show, 0 gives none, 1 is a
    // final answer, 2 allows another question after a failure and 3 reports an overlong password.
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::wstring>> answers;
        int code;
        const char* message;
        int asked;
    };
    // In "retry, then none" the wrong password with 2 leads to a second question, whose 0 ends the
    // attempt with PasswordNotSupplied after two questions. In the last case a single scripted
    // answer serves every question, so only the reader's own limit of 8 stops the loop.
    const std::vector<Case> cases = {
        {"wrong and final", {{1, L"wrong"}}, InvalidPassword, "Invalid password", 1},
        {"no password", {{0, L""}}, PasswordNotSupplied, "Password not supplied", 1},
        {"too long", {{3, L""}}, PasswordTooLong, "Password is too long", 1},
        {"retry, then none", {{2, L"wrong"}, {0, L""}}, PasswordNotSupplied, "Password not supplied", 2},
        {"retries without end are bounded", {{2, L"wrong"}}, InvalidPassword, "Invalid password", 8},
    };
    for (const Case& c : cases) {
        // A new cache for each case starts the question count and the accepted names from nothing.
        ScriptedCache cache;
        cache.answers = c.answers;
        ZipFile archive(Archive(), &cache, false, false, false);
        const ThrownKX thrown = CatchKX([&] { ReadMember(archive, L"m.txt"); });
        EXPECT_EQ(thrown.code, c.code) << c.what;
        EXPECT_EQ(thrown.message, c.message) << c.what;
        EXPECT_EQ(cache.asked, c.asked) << c.what;
        // A password that failed must not be reported to the cache as accepted.
        EXPECT_TRUE(cache.accepted.empty()) << c.what;
    }
    // A wrong password may be followed by the right one.
    ScriptedCache retry;
    retry.answers = {{2, L"wrong"}, {1, L"secret"}};
    ZipFile archive(Archive(), &retry, false, false, false);
    EXPECT_EQ(ReadMember(archive, L"m.txt"), "guarded");
    // The second question names the same member again, so a cache can tell a retry from a new
    // member.
    EXPECT_EQ(retry.askedNames, (std::vector<std::wstring>{L"m.txt", L"m.txt"}));
}

TEST_F(ZipEncryptionTest, ChangedBytesFailTheAuthentication)
{
    ScriptedCache writer;
    const std::string data = Pattern(5000);
    WriteEncrypted(writer, {{L"m.bin", data}});
    const std::string file = ReadFile(ArchivePath());
    // The sum is 64, the first encrypted byte. The AES field takes 11 bytes, 4 of header and 7 of
    // data, and AES-256 uses a 16-byte salt.
    const size_t dataStart = 30 + 5 + 11 + 16 + 2; // header, name, AES field, salt, verifier
    // The 10-byte authentication code ends where the data descriptor's signature begins, so
    // stepping back 10 from the signature finds its first byte.
    const size_t codeStart = file.find("PK\x07\x08") - 10;
    // These are the first data byte, one well inside, the last data byte, and the first and last
    // bytes of the code. Each round damages a fresh copy of the file, so exactly one bit differs.
    for (size_t position : {dataStart, dataStart + 1000, codeStart - 1, codeStart, codeStart + 9}) {
        std::string damaged = file;
        damaged[position] ^= 0x01;
        WriteFile(ArchivePath("damaged.zip"), damaged);
        ScriptedCache cache;
        ZipFile archive(Archive("damaged.zip"), &cache, false, false, false);
        const ThrownKX thrown = CatchKX([&] { ReadMember(archive, L"m.bin"); });
        EXPECT_TRUE(thrown.thrown) << position;
        // Data that still inflates fails at the end on its code; the inflation may notice first.
        if (position >= codeStart) {
            EXPECT_EQ(thrown.code, AuthenticationFailed) << position;
            EXPECT_EQ(thrown.message, "Authentication failed") << position;
        }
    }
}

TEST_F(ZipEncryptionTest, StoredAesDataFailsOnItsCodeWhenChanged)
{
    const std::filesystem::path source = m_folder / "plain.bin";
    WriteFile(source, Pattern(3000));
    std::string output;
    // Storing without compression leaves no inflation that could notice the change first, so the
    // error has to come from the authentication code.
    ASSERT_EQ(RunTool({"7z", "a", "-tzip", "-mx0", "-mem=AES256", "-psecret", "-bd", ArchivePath().string(), source.string()},
                  &output),
        0) << output;
    std::string file = ReadFile(ArchivePath());
    // The first match is the name in the local header. Past its 9 bytes come the 11-byte AES field
    // and 18 bytes of salt and verifier, so the changed byte is at offset 100 of the 3000
    // encrypted ones.
    file[file.find("plain.bin") + 9 + 11 + 18 + 100] ^= 0x40;
    WriteFile(ArchivePath(), file);
    ScriptedCache cache;
    ZipFile archive(Archive(), &cache, false, false, false);
    const ThrownKX thrown = CatchKX([&] { ReadMember(archive, L"plain.bin"); });
    EXPECT_EQ(thrown.code, AuthenticationFailed);
}

TEST_F(ZipEncryptionTest, DefaultPasswordComesFromTheSettings)
{
    const std::filesystem::path source = m_folder / "packed.txt";
    WriteFile(source, "packed with the default password");
    std::string output;
    ASSERT_EQ(RunTool({"7z", "a", "-tzip", "-mem=AES256", "-pqimb", "-bd", ArchivePath().string(), source.string()}, &output), 0)
        << output;
    {
        // A null cache makes the reader fall back to the default password. The block ends this
        // archive's life before the settings change.
        ZipFile archive(Archive(), nullptr, false, false, false);
        EXPECT_EQ(ReadMember(archive, L"packed.txt"), "packed with the default password");
    }
    // Another password in the settings; the archive's own password then fails,
    // after a bounded number of attempts.
    ScopedConfigFile settings("zip_default_password=other");
    ZipFile archive(Archive(), nullptr, false, false, false);
    EXPECT_EQ(CatchKX([&] { ReadMember(archive, L"packed.txt"); }).code, InvalidPassword);
    // Unpacking uses the same password.
    EXPECT_FALSE(CUtils::UnzipFile(Archive(), WidePath(m_folder / "out"), false));
}

TEST_F(ZipEncryptionTest, SaltsAreRandomEvenWhenTheCacheLeavesZeros)
{
    ScriptedCache cache;
    // The cache offers an all-zero salt, and the archive must not use it as it stands.
    cache.salt = std::string(16, '\0');
    WriteEncrypted(cache, {{L"a", "same"}, {L"b", "same"}});
    const std::string file = ReadFile(ArchivePath());
    // The AES field's id 0x9901 is stored low byte first, so the name followed by 01 99 marks the
    // local header. One byte of name and 11 of field further on, the salt begins.
    const size_t first = file.find("a\x01\x99") + 1 + 11;
    const size_t second = file.find("b\x01\x99") + 1 + 11;
    ASSERT_NE(file.find("a\x01\x99"), std::string::npos);
    const std::string saltA = file.substr(first, 16);
    const std::string saltB = file.substr(second, 16);
    EXPECT_NE(saltA, std::string(16, '\0'));
    // Equal data under one password must still get different salts, since the salt decides the
    // derived key.
    EXPECT_NE(saltA, saltB);
    ScriptedCache reading;
    ZipFile archive(Archive(), &reading, false, false, false);
    // Reading back shows that the key was derived from the salt in the file and not from the
    // cache's zeros.
    EXPECT_EQ(ReadMember(archive, L"b"), "same");
}

TEST_F(ZipEncryptionTest, AesMembersSurviveARewrite)
{
    ScriptedCache writer;
    WriteEncrypted(writer, {{L"secret.txt", "kept encrypted"}});
    {
        // Without a cache this archive has no access to the member's password, so saving has to
        // carry the encrypted bytes over unopened.
        ZipFile archive(Archive(), nullptr, false, false, false);
        archive.AddFile(L"plain.txt", std::string("plain"), false);
        ASSERT_EQ(archive.Close(), 0);
    }
    std::string output;
    EXPECT_EQ(RunTool({"7z", "t", "-psecret", ArchivePath().string()}, &output), 0) << output;
    ScriptedCache reading;
    ZipFile archive(Archive(), &reading, false, false, false);
    EXPECT_EQ(ReadMember(archive, L"secret.txt"), "kept encrypted");
    EXPECT_EQ(ReadMember(archive, L"plain.txt"), "plain");
}

TEST_F(ZipEncryptionTest, AFailedPasswordLeavesTheArchiveAsItWas)
{
    ScriptedCache writer;
    WriteEncrypted(writer, {{L"first.txt", "first"}});
    ScriptedCache refusing;
    refusing.answers = {{0, L""}};
    {
        ZipFile archive(Archive(), &refusing, false, false, false);
        // The password is asked for when the stream is requested, so the failure comes from
        // AddFile before any data is written. The archive then goes out of scope without a Close,
        // and that must not alter the file either.
        EXPECT_EQ(CatchKX([&] { archive.AddFile(L"second.txt", nullptr, nullptr); }).code, PasswordNotSupplied);
    }
    ScriptedCache reading;
    ZipFile archive(Archive(), &reading, false, false, false);
    EXPECT_EQ(archive.GetEntriesCount(), 1);
    EXPECT_EQ(ReadMember(archive, L"first.txt"), "first");
}

// Archives that 7-Zip encrypts read back byte-exact, for each key size and for
// sizes around the AES block and the copy buffers.
class ZipSevenZipAesTest : public ZipEncryptionTest, public ::testing::WithParamInterface<const char*> {
};

TEST_P(ZipSevenZipAesTest, MembersReadBackByteExact)
{
    const std::vector<size_t> sizes = {0, 1, 15, 16, 17, 8191, 8192, 8193};
    const std::filesystem::path source = m_folder / "src";
    std::filesystem::create_directories(source);
    // The key size changes the layout: AES-128, -192 and -256 use salts of 8, 12 and 16 bytes, so
    // the reader has to find the data by the member's own strength.
    std::vector<std::string> command = {"7z", "a", "-tzip", std::string("-mem=") + GetParam(), "-pKey-42!", "-bd",
        ArchivePath().string()};
    for (size_t size : sizes) {
        const std::string name = "m" + std::to_string(size) + ".bin";
        WriteFile(source / name, Pattern(size));
        // The names are relative and the tool runs inside the source folder, so the members carry
        // no folder part.
        command.push_back(name);
    }
    std::string output;
    ASSERT_EQ(RunTool(command, &output, source.string()), 0) << output;
    ScriptedCache cache;
    // One scripted answer serves all eight members.
    cache.answers = {{1, L"Key-42!"}};
    ZipFile archive(Archive(), &cache, false, false, false);
    for (size_t size : sizes)
        EXPECT_EQ(ReadMember(archive, L"m" + std::to_wstring(size) + L".bin"), Pattern(size)) << GetParam() << " " << size;
}

INSTANTIATE_TEST_SUITE_P(KeySizes, ZipSevenZipAesTest, ::testing::Values("AES128", "AES192", "AES256"));

} // namespace
