// The machine identifier and the plug-in secrets, from facts of a fake provider and
// a planted registry file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Crypto/KXCrypt.h"
#include "Formats/PCUIDGenerator.h"
#include "Platform/MachineFacts.h"
#include "support/Hex.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {

using korvex::test::ScopedEnvironment;
using korvex::test::TempDir;
using korvex::test::WriteFile;
using Platform::BaseBoardFacts;
using Platform::LogicalDiskFacts;
using Platform::MachineFactsReport;

// Stands in for the machine's facts provider so that a test decides what is reported, how slowly
// and whether at all. The atomic members may be touched by a querying thread while the test thread
// reads or sets them.
class FakeFacts : public Platform::MachineFacts {
public:
    std::wstring UserName() override { return user; }
    std::optional<MachineFactsReport> Query() override
    {
        // Counted before the wait and the availability check, so a query that fails counts as
        // well.
        ++queries;
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (!available)
            return std::nullopt;
        return report;
    }

    std::wstring user = L"anna";
    std::atomic<bool> available{true};
    std::atomic<int> delayMs{0};
    std::atomic<int> queries{0};
    MachineFactsReport report;
};

// Sample facts with gaps. The second board has a serial number alone, so its other two labels must
// not appear in the identifier. The removable disk and the one of unknown media type come first
// but must be passed over, and of the two fixed disks V1 wins over V2.
MachineFactsReport TwoBoardsAndThreeDisks()
{
    MachineFactsReport report;
    report.operatingSystems = {L"os-id"};
    BaseBoardFacts first;
    first.serialNumber = L"S1";
    first.otherIdentifyingInfo = L"O1";
    first.partNumber = L"P1";
    BaseBoardFacts second;
    second.serialNumber = L"S2";
    report.baseBoards = {first, second};
    LogicalDiskFacts removable{Platform::RemovableMedia, Platform::RemovableDiskDrive, L"R", L"HOST"};
    LogicalDiskFacts unknownType{std::nullopt, Platform::LocalDiskDrive, L"U", L"HOST"};
    LogicalDiskFacts fixed{Platform::FixedHardDiskMedia, Platform::LocalDiskDrive, L"V1", L"HOST"};
    LogicalDiskFacts secondFixed{Platform::FixedHardDiskMedia, Platform::LocalDiskDrive, L"V2", L"HOST"};
    report.disks = {removable, unknownType, fixed, secondFixed};
    return report;
}

// Computes the secret independently of the generator, from the UTF-8 name, the identifier and the
// suffix joined without separators.
std::string ExpectedSecret(const std::string& name, const std::string& uid, const std::string& suffix)
{
    return korvex::test::ToHex(KXCrypt::SHA512(name + uid + suffix));
}

class PCUIDGeneratorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The generator caches facts between calls, so a result left by an earlier test has to go
        // before the fake is installed.
        PCUIDGenerator::ForgetForTests();
        m_facts->report = TwoBoardsAndThreeDisks();
        m_previous = Platform::SetMachineFacts(m_facts);
    }
    void TearDown() override
    {
        // Forgetting again keeps facts of the fake from reaching code that runs after the real
        // provider is back.
        PCUIDGenerator::ForgetForTests();
        Platform::SetMachineFacts(m_previous);
    }
    void PlantRegistry(const std::string& text) { WriteFile(m_data / "registry.ini", text); }

    // Must stay declared before m_dataFolder, whose initialiser takes the path of this folder. It
    // is then also destroyed after it.
    TempDir m_data{"korvex-uid"};
    ScopedEnvironment m_dataFolder{"KORVEX_PROGRAMDATA", m_data.Path().string()};
    std::shared_ptr<FakeFacts> m_facts = std::make_shared<FakeFacts>();
    std::shared_ptr<Platform::MachineFacts> m_previous;
};

TEST_F(PCUIDGeneratorTest, IdentifierJoinsUserProductIdAndFactsInOrder)
{
    PlantRegistry("[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\nProductId=00330-80000\n");
    EXPECT_EQ(L"User:annaProductID:00330-80000", PCUIDGenerator::GetUserAndProductID());
    EXPECT_EQ("User:annaProductID:00330-80000os-id"
              "MB_SerNum:S1MB_Other:O1MB_PartNum:P1MB_SerNum:S2"
              "VolumeSerialNumber:V1SystemName:HOST",
        PCUIDGenerator::GetUID());
}

// The test above finds the value under the Windows NT key alone; with both keys present the other
// one wins, whatever their order of preference by name might suggest.
TEST_F(PCUIDGeneratorTest, ProductIdPrefersTheCurrentVersionKey)
{
    PlantRegistry("[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\nProductId=first\n"
                  "[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\nProductId=second\n");
    EXPECT_EQ(L"User:annaProductID:first", PCUIDGenerator::GetUserAndProductID());
    // Nothing is forgotten between the two calls, yet the second sees the emptied registry and
    // user: this part of the identifier is read afresh. Its labels stay even when both values are
    // empty.
    PlantRegistry("");
    m_facts->user.clear();
    EXPECT_EQ(L"User:ProductID:", PCUIDGenerator::GetUserAndProductID());
}

TEST_F(PCUIDGeneratorTest, WideCharactersEnterAsTheLowBytesOfTheirUtf16Units)
{
    // U+0159 leaves 0x59, U+00ED leaves 0xED, and U+1F600 becomes the surrogates D83D DE00, which
    // leave 0x3D and 0x00.
    m_facts->user = L"Ji\u0159\u00ed\U0001F600";
    m_facts->report = {};
    // The zero byte is added as a character because a string literal would end at it.
    const std::string expected = std::string("User:Ji\x59\xed") + '\x3d' + '\x00' + "ProductID:";
    EXPECT_EQ(expected, PCUIDGenerator::GetUID());
}

TEST_F(PCUIDGeneratorTest, UnreachableFactsAreAskedForAgainAndReachedOnesCached)
{
    // A failed query must not be cached: two calls make two queries, and the identifier holds just
    // the user and product parts.
    m_facts->available = false;
    EXPECT_EQ("User:annaProductID:", PCUIDGenerator::GetUID());
    EXPECT_EQ("User:annaProductID:", PCUIDGenerator::GetUID());
    EXPECT_EQ(2, m_facts->queries);

    m_facts->available = true;
    m_facts->report.baseBoards.clear();
    m_facts->report.disks.clear();
    EXPECT_EQ("User:annaProductID:os-id", PCUIDGenerator::GetUID());
    // The third query succeeded and its facts are kept, so this change stays unseen and the count
    // remains 3.
    m_facts->report.operatingSystems = {L"changed"};
    EXPECT_EQ("User:annaProductID:os-id", PCUIDGenerator::GetUID());
    EXPECT_EQ(3, m_facts->queries);
}

TEST_F(PCUIDGeneratorTest, ConcurrentFirstCallsQueryOnceAndAgree)
{
    // The delay holds the first query open while the other threads arrive; without sharing,
    // several of them would start a query of their own.
    m_facts->delayMs = 50;
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    // The vector has its final size already, so the references stay valid and the threads write to
    // separate elements without a lock.
    for (std::string& result : results)
        threads.emplace_back([&result] { result = PCUIDGenerator::GetUID(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& result : results)
        EXPECT_EQ(results.front(), result);
    EXPECT_EQ(1, m_facts->queries);
}

TEST_F(PCUIDGeneratorTest, SecretHashesThePluginNameTheIdentifierAndTheSuffix)
{
    const std::string uid = PCUIDGenerator::GetUID();
    // A name loses its last extension and what stands up to a backslash or "Plugin_". A forward
    // slash does not cut: "/opt/korvex/plugins/Tool.so" keeps its folders. The name is hashed as
    // UTF-8, so U+010C gives C4 8C, unlike in the identifier, where low bytes are taken.
    const struct {
        const wchar_t* path;
        const char* name;
    } cases[] = {
        {L"C:\\Plugins\\Plugin_Tetherix.dll", "Tetherix"},
        {L"C:\\Plugins\\Tool.v2.dll", "Tool.v2"},
        {L"/opt/korvex/plugins/Tool.so", "/opt/korvex/plugins/Tool"},
        {L"/opt/korvex/plugins/Plugin_Anchor.x.dll", "Anchor.x"},
        {L"Plain", "Plain"},
        {L"C:\\A\\Plugin_\u010cesky.dll", "\xc4\x8c" "esky"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string secret = PCUIDGenerator::GetSecretForPlugin(c.path);
        // SHA-512 gives 64 bytes, hence 128 hex digits.
        EXPECT_EQ(128u, secret.size());
        EXPECT_EQ(ExpectedSecret(c.name, uid, "Korvex_Plugin_Guard"), secret);
    }
}

TEST_F(PCUIDGeneratorTest, SecretSuffixComesFromTheSettings)
{
    const std::string uid = PCUIDGenerator::GetUID();
    // Set after the identifier was built: the suffix is looked up when the secret is made and does
    // not alter the identifier.
    korvex::test::ScopedConfigFile config("plugin_secret_suffix=Another_Suffix");
    EXPECT_EQ(ExpectedSecret("Tetherix", uid, "Another_Suffix"),
        PCUIDGenerator::GetSecretForPlugin(L"Plugin_Tetherix.dll"));
}

TEST_F(PCUIDGeneratorTest, SecretsWaitForFactsThatWereUnreachableAndKeepTheFirstReachedOnes)
{
    m_facts->available = false;
    // With no facts to be had a secret is still given, from the shortened identifier. It must not
    // stick, or the next call would repeat it.
    EXPECT_EQ(ExpectedSecret("T", "User:annaProductID:", "Korvex_Plugin_Guard"),
        PCUIDGenerator::GetSecretForPlugin(L"Plugin_T.dll"));

    m_facts->available = true;
    m_facts->report = {};
    m_facts->report.operatingSystems = {L"first"};
    const std::string full = "User:annaProductID:first";
    EXPECT_EQ(ExpectedSecret("T", full, "Korvex_Plugin_Guard"), PCUIDGenerator::GetSecretForPlugin(L"Plugin_T.dll"));

    // Once facts were reached, later changes must not alter the secret, so "first" still counts
    // here.
    m_facts->report.operatingSystems = {L"second"};
    EXPECT_EQ(ExpectedSecret("T", full, "Korvex_Plugin_Guard"), PCUIDGenerator::GetSecretForPlugin(L"Plugin_T.dll"));
}

TEST_F(PCUIDGeneratorTest, SlowFactsNeverGiveASecretOfAnEmptyIdentifier)
{
    // The worker needs longer than the secret waits for it: the secret is computed
    // on the identifier all the same, once the facts are in.
    m_facts->delayMs = 1500;
    // With an empty report the identifier ends after the product label, the shortest one that is
    // still not empty.
    m_facts->report = {};
    const std::string secret = PCUIDGenerator::GetSecretForPlugin(L"Plugin_T.dll");
    EXPECT_NE(ExpectedSecret("T", "", "Korvex_Plugin_Guard"), secret);
    EXPECT_EQ(ExpectedSecret("T", "User:annaProductID:", "Korvex_Plugin_Guard"), secret);
    // Outlasting the wait must not start a second query next to the slow one.
    EXPECT_EQ(1, m_facts->queries);
}

} // namespace
