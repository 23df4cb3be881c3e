/*
 * Collects identifying facts from small text files and device links below a root folder, and holds
 * the provider that the process uses for them. Query builds a report from ReadFact and RootDisk,
 * leaving out what cannot be read instead of failing. The installed provider is one shared pointer
 * behind a mutex; callers get their own reference, so a provider in use outlives its replacement.
 */
#include "Platform/MachineFacts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <iterator>
#include <mutex>

#include "Platform/FileAccess.h"
#include "Platform/SystemInfo.h"
#include "Text/TextConversions.h"

namespace Platform {

namespace {

// Facts are short texts; a longer file is not one.
constexpr size_t MaxFactLength = 4096;

// A local static is built on first use, so the provider can be asked for while other files'
// statics are still being initialised.
std::mutex& ProviderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MachineFacts>& InstalledProvider()
{
    static std::shared_ptr<MachineFacts> provider;
    return provider;
}

std::string TrimTrailingSpace(std::string text)
{
    // Text of blanks only has no last character to keep and is erased from 0.
    const size_t last = text.find_last_not_of(" \t\r\n");
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

std::wstring HostName()
{
    // The last byte is never handed out, so the name stays terminated even when it is cut off.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    return CTextConversions::StringUTF8ToWstring(host);
}

} // namespace

SystemMachineFacts::SystemMachineFacts(std::string root) : m_root(std::move(root))
{
    // Paths are appended without a slash of their own: "" becomes "/" and "/srv/root" becomes
    // "/srv/root/".
    if (m_root.empty() || m_root.back() != '/')
        m_root += '/';
}

std::wstring SystemMachineFacts::UserName()
{
    return CTextConversions::StringUTF8ToWstring(LogonUserName());
}

// An unreadable file gives nothing, while an empty one gives an empty text; callers that need
// content must check for both.
std::optional<std::wstring> SystemMachineFacts::ReadFact(const std::string& relativePath) const
{
    FILE* file = OpenRegularStream(m_root + relativePath, "rb");
    if (file == nullptr)
        return std::nullopt;
    std::string text(MaxFactLength, '\0');
    // Shrinks the buffer to the bytes really read; anything beyond MaxFactLength is cut off.
    text.resize(std::fread(text.data(), 1, MaxFactLength, file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return CTextConversions::StringUTF8ToWstring(TrimTrailingSpace(text));
}

std::optional<LogicalDiskFacts> SystemMachineFacts::RootDisk() const
{
    struct stat status {};
    if (stat(m_root.c_str(), &status) != 0)
        return std::nullopt;
    const std::string device =
        "sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
    std::error_code error;
    // The numbered entry is a link; resolving it yields the device's name as last part, say "sda1"
    // for 8:1. A root on no block device has no entry, so no disk is reported.
    const std::filesystem::path devicePath = std::filesystem::canonical(m_root + device, error);
    if (error)
        return std::nullopt;

    LogicalDiskFacts disk;
    // A partition tells nothing about removal itself: its disk does.
    std::optional<std::wstring> removable = ReadFact(device + "/removable");
    // The system follows the link before it applies "..", so for a partition this reaches the
    // folder of its disk. If neither file can be read, the disk counts as fixed.
    if (!removable)
        removable = ReadFact(device + "/../removable");
    const bool isRemovable = removable && *removable == L"1";
    disk.mediaType = isRemovable ? RemovableMedia : FixedHardDiskMedia;
    disk.driveType = isRemovable ? RemovableDiskDrive : LocalDiskDrive;

    const std::string deviceName = devicePath.filename().string();
    // If the folder cannot be opened, the iterator starts at its end and the serial number stays
    // absent.
    for (const auto& entry : std::filesystem::directory_iterator(m_root + "dev/disk/by-uuid", error)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
        // The links are relative, such as "../../sda1", so only the last part is compared.
        if (!linkError && target.filename() == deviceName) {
            disk.volumeSerialNumber = CTextConversions::StringUTF8ToWstring(entry.path().filename().string());
            break;
        }
    }
    const std::wstring host = HostName();
    if (!host.empty())
        disk.systemName = host;
    return disk;
}

std::optional<MachineFactsReport> SystemMachineFacts::Query()
{
    MachineFactsReport report;
    std::optional<std::wstring> machineId = ReadFact("etc/machine-id");
    // An empty machine id is treated like a missing one, so the second file gets its chance.
    if (!machineId || machineId->empty())
        machineId = ReadFact("var/lib/dbus/machine-id");
    if (machineId && !machineId->empty())
        report.operatingSystems.push_back(*machineId);

    std::error_code error;
    // The board is reported once the folder exists, even if none of its three facts can be read.
    if (std::filesystem::is_directory(m_root + "sys/class/dmi/id", error)) {
        BaseBoardFacts board;
        board.serialNumber = ReadFact("sys/class/dmi/id/board_serial");
        board.otherIdentifyingInfo = ReadFact("sys/class/dmi/id/board_asset_tag");
        board.partNumber = ReadFact("sys/class/dmi/id/board_name");
        report.baseBoards.push_back(board);
    }

    if (std::optional<LogicalDiskFacts> disk = RootDisk())
        report.disks.push_back(*disk);
    return report;
}

std::shared_ptr<MachineFacts> CurrentMachineFacts()
{
    std::lock_guard<std::mutex> lock(ProviderMutex());
    std::shared_ptr<MachineFacts>& provider = InstalledProvider();
    // Created under the lock, so threads that ask at the same time share one provider. This is
    // also how a null installed by SetMachineFacts turns back into the system provider.
    if (!provider)
        provider = std::make_shared<SystemMachineFacts>();
    return provider;
}

std::shared_ptr<MachineFacts> SetMachineFacts(std::shared_ptr<MachineFacts> provider)
{
    std::lock_guard<std::mutex> lock(ProviderMutex());
    // The previous provider is null if none was installed or asked for before; passing that null
    // back is valid.
    std::shared_ptr<MachineFacts> previous = std::move(InstalledProvider());
    InstalledProvider() = std::move(provider);
    return previous;
}

} // namespace Platform
