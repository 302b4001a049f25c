#pragma once
// The computer identification a bid records at every save: the pricing software's code and four
// identity values of the computer, joined by ";".
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/installation.h"

namespace varnok {

// Where the four values come from. A reader that throws or is missing gives the value of a
// failed query: empty, and a single blank for the disk.
struct MachineSources {
  std::function<std::string()> processorId;
  std::function<std::string()> boardSerial;
  std::function<std::string()> diskSerial;
  std::function<std::string()> macAddress;
};

// This computer: the processor signature from cpuid, the board serial from the DMI table, the
// serial of the first disk from sysfs and the MAC of the first interface with an IP address.
MachineSources systemMachineSources();

// code ";" processor ";" board ";" disk ";" MAC, each value obtained now.
std::string machineIdentification(const std::string& pricingSoftwareCode, const MachineSources& sources);

// At each save of the working folder, before the attribute file is written: in bid mode the
// identification becomes the project's MachineStamp (and a line of the log file in design mode);
// in tender mode the stamp is empty.
void recordMachineStamp(TPrjAttri& attri, bool tender, bool designMode, const std::filesystem::path& exeDir,
                        const MachineSources& sources);

// The system readers, with the folders they read so that tests can give their own.

// "ProcessorId" as the processor reports it: the EDX and EAX of cpuid leaf 1 as 16 hexadecimal
// digits; empty where there is no cpuid.
std::string cpuidProcessorId();
// The file's first line, trimmed; empty when it cannot be read (the board serial needs root).
std::string firstLineOf(const std::filesystem::path& file);
// The serial number of the first physical disk under a /sys/block folder: the first entry in
// name order that has a device (loop, ram and other virtual devices have none) and is not
// removable, its serial from "device/serial", "serial" or the unit-serial page "device/vpd_pg80",
// cut at 20 characters and trimmed; a single blank when there is none.
std::string firstDiskSerial(const std::filesystem::path& sysBlock);

struct NetInterface {
  std::string name;
  bool loopback = false;
  bool hasIpAddress = false;
  std::string mac;  // "00:1A:2B:3C:4D:5E", empty when the interface has none
};
// The interfaces in the system's order, from getifaddrs.
std::vector<NetInterface> networkInterfaces();
// The MAC of the first interface, other than loopback, that has an IP address; empty when none.
std::string firstMacWithIp(const std::vector<NetInterface>& interfaces);

}  // namespace varnok
