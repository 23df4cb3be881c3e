#pragma once
// Facts that identify the machine and its user: the user's login name, the
// installed operating systems, the base boards and the logical disks.
//
// The system provider reads, below a root folder ("/" unless given):
// - the operating system: the machine id of etc/machine-id (else
//   var/lib/dbus/machine-id);
// - one base board when sys/class/dmi/id exists: its serial number (board_serial),
//   other identifying information (board_asset_tag) and part number (board_name);
// - one disk, the one that holds the root folder when it lies on a block device
//   (sys/dev/block/<major>:<minor>): fixed or removable as the device tells, a local
//   disk, its volume serial number (the file-system UUID that links in
//   dev/disk/by-uuid to the device) and the computer's host name as system name.
// Whatever cannot be read (a normal user cannot read the board's serial number on
// most machines) is absent, as a property that a failed query leaves out.
//
// Tests install a provider of their own.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Library/DLLExport.h"

namespace Platform {

struct BaseBoardFacts {
    std::optional<std::wstring> serialNumber;
    std::optional<std::wstring> otherIdentifyingInfo;
    std::optional<std::wstring> partNumber;
};

// Media and drive types of a logical disk.
constexpr int RemovableMedia = 11;
constexpr int FixedHardDiskMedia = 12;
constexpr int RemovableDiskDrive = 2;
constexpr int LocalDiskDrive = 3;

struct LogicalDiskFacts {
    std::optional<int> mediaType;
    std::optional<int> driveType;
    std::optional<std::wstring> volumeSerialNumber;
    std::optional<std::wstring> systemName;
};

struct MachineFactsReport {
    std::vector<std::wstring> operatingSystems; // one identifying text each
    std::vector<BaseBoardFacts> baseBoards;
    std::vector<LogicalDiskFacts> disks; // in the order the system lists them
};

class DLLExport MachineFacts {
public:
    virtual ~MachineFacts() = default;
    // The login name of the user the process runs as; empty when it cannot be told.
    virtual std::wstring UserName() = 0;
    // The machine's facts; nothing when they cannot be reached at all.
    virtual std::optional<MachineFactsReport> Query() = 0;
};

class DLLExport SystemMachineFacts : public MachineFacts {
public:
    explicit SystemMachineFacts(std::string root = "/");
    std::wstring UserName() override;
    std::optional<MachineFactsReport> Query() override;

private:
    std::optional<std::wstring> ReadFact(const std::string& relativePath) const;
    std::optional<LogicalDiskFacts> RootDisk() const;

    std::string m_root; // ends with '/'
};

// The provider in use (the system provider unless another was installed).
DLLExport std::shared_ptr<MachineFacts> CurrentMachineFacts();
// Installs a provider for the whole process and returns the previous one; null
// restores the system provider.
DLLExport std::shared_ptr<MachineFacts> SetMachineFacts(std::shared_ptr<MachineFacts> provider);

} // namespace Platform
