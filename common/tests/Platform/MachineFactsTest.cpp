// The system facts provider over a planted folder tree, and over the real machine.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/MachineFacts.h"
#include "Platform/SystemInfo.h"
#include "Text/TextConversions.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using korvex::test::TempDir;
using korvex::test::WriteFile;
using Platform::SystemMachineFacts;

// A root folder with the files the provider reads: the machine id, a base board
// without a readable serial number, and the block device of the root folder itself
// (a partition "vdx1" of the disk "vdx") with a file-system UUID.
class PlantedMachine {
public:
    // The argument becomes the content of the disk's removable file: "0" for a fixed disk, "1" for
    // a removable one.
    explicit PlantedMachine(const std::string& removable)
    {
        const fs::path& root = m_root.Path();
        fs::create_directories(root / "etc");
        WriteFile(root / "etc/machine-id", "0123456789abcdef\n");
        fs::create_directories(root / "sys/class/dmi/id");
        // The trailing space and newline are there to be trimmed: the test expects "B650 Board".
        WriteFile(root / "sys/class/dmi/id/board_name", "B650 Board \n");
        // A file holding only a newline gives a value that is present but empty, unlike the serial
        // number, for which no file is planted.
        WriteFile(root / "sys/class/dmi/id/board_asset_tag", "\n");

        struct stat status {};
        // The folder's real device number is needed, since the provider finds the disk through the
        // device its root lies on. A device with major 8 and minor 3 gives a link named "8:3".
        EXPECT_EQ(0, stat(root.c_str(), &status));
        const fs::path disk = root / "sys/devices/virtual/block/vdx";
        fs::create_directories(disk / "vdx1");
        // The flag belongs to the disk, not to the partition, so the provider has to get from vdx1
        // to its parent folder to read it.
        WriteFile(disk / "removable", removable + "\n");
        fs::create_directories(root / "sys/dev/block");
        const std::string numbers = std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
        // The relative target resolves from sys/dev/block to sys/devices under the planted root,
        // so the lookup never leaves the tree for the real /sys.
        fs::create_directory_symlink("../../devices/virtual/block/vdx/vdx1", root / "sys/dev/block" / numbers);

        fs::create_directories(root / "dev/disk/by-uuid");
        // A decoy for another partition: the UUID must be picked by the link's target, not by
        // taking whichever entry comes first. Neither target exists under the root, so both links
        // dangle and only their text can be matched.
        fs::create_symlink("../../sda3", root / "dev/disk/by-uuid/9999-0000");
        fs::create_symlink("../../vdx1", root / "dev/disk/by-uuid/1234-ABCD");
    }
    std::string Root() const { return m_root.Path().string(); }

private:
    TempDir m_root{"korvex-machine"};
};

std::wstring HostName()
{
    // The zeroed buffer and the length one short of it keep the name terminated even if
    // gethostname cuts it off.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return CTextConversions::StringUTF8ToWstring(host);
}

TEST(MachineFacts, ReadsThePlantedFactsAndLeavesOutWhatIsMissing)
{
    PlantedMachine machine("0");
    SystemMachineFacts facts(machine.Root());
    const auto report = facts.Query();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(std::vector<std::wstring>{L"0123456789abcdef"}, report->operatingSystems);

    ASSERT_EQ(1u, report->baseBoards.size());
    // A missing file is reported as nullopt and an empty one as L"", so callers can tell the two
    // apart.
    EXPECT_EQ(std::nullopt, report->baseBoards[0].serialNumber);
    EXPECT_EQ(std::optional<std::wstring>(L""), report->baseBoards[0].otherIdentifyingInfo);
    EXPECT_EQ(std::optional<std::wstring>(L"B650 Board"), report->baseBoards[0].partNumber);

    ASSERT_EQ(1u, report->disks.size());
    const Platform::LogicalDiskFacts& disk = report->disks[0];
    EXPECT_EQ(Platform::FixedHardDiskMedia, disk.mediaType);
    EXPECT_EQ(Platform::LocalDiskDrive, disk.driveType);
    EXPECT_EQ(std::optional<std::wstring>(L"1234-ABCD"), disk.volumeSerialNumber);
    EXPECT_EQ(std::optional<std::wstring>(HostName()), disk.systemName);
}

TEST(MachineFacts, ARemovableDeviceIsNoFixedDisk)
{
    PlantedMachine machine("1");
    const auto report = SystemMachineFacts(machine.Root()).Query();
    ASSERT_TRUE(report.has_value());
    ASSERT_EQ(1u, report->disks.size());
    EXPECT_EQ(Platform::RemovableMedia, report->disks[0].mediaType);
    EXPECT_EQ(Platform::RemovableDiskDrive, report->disks[0].driveType);
}

TEST(MachineFacts, AnEmptyRootGivesAnEmptyReport)
{
    TempDir root("korvex-machine");
    const auto report = SystemMachineFacts(root.Path().string()).Query();
    // Finding nothing still counts as an answered query: the report is there with empty lists,
    // unlike the nullopt that a provider such as Nothing below returns.
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->operatingSystems.empty());
    EXPECT_TRUE(report->baseBoards.empty());
    EXPECT_TRUE(report->disks.empty());
}

TEST(MachineFacts, TheRealMachineReportsItsMachineIdAndUser)
{
    SystemMachineFacts facts;
    EXPECT_EQ(CTextConversions::StringUTF8ToWstring(Platform::LogonUserName()), facts.UserName());
    const auto report = facts.Query();
    ASSERT_TRUE(report.has_value());
    std::ifstream file("/etc/machine-id");
    std::string id;
    // Where the machine has no readable id, the comparison is skipped and the test still passes.
    // Reading with >> drops the trailing newline.
    if (file >> id && !id.empty()) {
        EXPECT_EQ(std::vector<std::wstring>{CTextConversions::StringUTF8ToWstring(id)}, report->operatingSystems);
    }
}

TEST(MachineFacts, InstalledProviderIsCurrentUntilReset)
{
    // Both overrides are private yet callable, because callers go through the base class, whose
    // access rules apply.
    class Nothing : public Platform::MachineFacts {
        std::wstring UserName() override { return L"nobody"; }
        std::optional<Platform::MachineFactsReport> Query() override { return std::nullopt; }
    };
    auto nothing = std::make_shared<Nothing>();
    auto previous = Platform::SetMachineFacts(nothing);
    EXPECT_EQ(nothing, Platform::CurrentMachineFacts());
    Platform::SetMachineFacts(nullptr);
    // After a null provider is set, the current one is a SystemMachineFacts again rather than
    // null, which the cast confirms by type.
    EXPECT_NE(nullptr, dynamic_cast<SystemMachineFacts*>(Platform::CurrentMachineFacts().get()));
    // The provider is shared by the whole process, so the earlier one is put back for the tests
    // that follow.
    Platform::SetMachineFacts(previous);
}

} // namespace
